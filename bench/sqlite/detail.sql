-- DETAIL.REP: a page for every member, in the order of the families' names and
-- the members' numbers: the family, then everything held about the member with the
-- fourteen extra lines, the page numbered by the member's place in the family.
.output DETAIL.OUT
.mode list
.separator "" "\r\n"
SELECT char(12) || '    Bethany Meadow Church     DETAILED MEMBER LISTING  ' || char(13, 10) ||
       '     Generated on ' || strftime('%m/%d/%Y', 'now') || '                                 Page :' ||
         printf('%4d', row_number() OVER (PARTITION BY f.mail_no ORDER BY m.member_seq)) || char(13, 10) ||
       '     -----------------------------------------------------------------------' || char(13, 10) ||
       '     Mail #:' || printf('%5d', f.mail_no) || '   Mailout :' || f.mailout || '   Category :' || f.category ||
         '   Marital Cd :' || f.marital_code || char(13, 10) ||
       char(13, 10) ||
       '     ' || f.title || ' ' || f.first_name || ' ' || f.last_name || char(13, 10) ||
       '     ' || f.address || char(13, 10) ||
       '     ' || f.city || ', ' || f.state || ' ' || f.zip || char(13, 10) ||
       char(13, 10) ||
       '     Special 1  :' || f.special1 || '   Special 2 :' || f.special2 || '   Special 3 :' || f.special3 || char(13, 10) ||
       char(13, 10) ||
       '     Date Reg.  :' || CASE WHEN f.date_registered <> '' THEN printf('%02d/%02d/%04d', f.date_registered / 100 % 100, f.date_registered % 100, f.date_registered / 10000) ELSE 'MM/DD/YYYY' END ||
         '        And Family (Y/N) :' || f.and_family || char(13, 10) ||
       '     Home Ph.   :' || printf('%-14s', f.home_phone) || '       Publish (Y/N) :' || f.publish || char(13, 10) ||
       '     Visit Area :' || f.visit_area || '       Who Visits :' || f.who_visits || char(13, 10) ||
       '          Note  :' || f.note || char(13, 10) ||
       '   -------------------- ^^ FAMILY ^^ -------------------' || char(13, 10) ||
       char(13, 10) ||
       '     Title :' || printf('%-10s', m.title) || '  First :' || printf('%-20s', m.first_name) || '   Last :' || m.last_name || char(13, 10) ||
       '     Middle :' || printf('%-20s', m.middle_name) || '      Envelope No.:' || printf('%5d', m.envelope_no) || char(13, 10) ||
       '     Work Phone :' || printf('%-20s', m.work_phone) || char(13, 10) ||
       '     Occupation :' || m.occupation || char(13, 10) ||
       '     Employed At:' || m.employed_at || char(13, 10) ||
       '     Mem. Status:' || m.member_status || '       Male/Female (M/F) :' || m.sex || char(13, 10) ||
       '     Adult (Y/N):' || m.adult || '     Relationship to Head :' || m.relationship || char(13, 10) ||
       '     Special Needs 1 :' || m.special_needs1 || '  2 :' || m.special_needs2 || '  3 :' || m.special_needs3 ||
         '  4 :' || m.special_needs4 || '  5 :' || m.special_needs5 || char(13, 10) ||
       '     Person ID # :' || printf('%5d', m.person_id) || '    Father ID # :' || printf('%5d', m.father_id) ||
         '       Mother ID # :' || printf('%5d', m.mother_id) || char(13, 10) ||
       char(13, 10) ||
       '     BORN  :' || CASE WHEN m.birth_date <> '' THEN printf('%02d/%02d/%04d', m.birth_date / 100 % 100, m.birth_date % 100, m.birth_date / 10000) ELSE 'MM/DD/YYYY' END || ' ' ||
         coalesce(x1.text, '') || char(13, 10) ||
       '     FATHER           :' || coalesce(x2.text, '') || char(13, 10) ||
       '     MOTHER           :' || coalesce(x3.text, '') || char(13, 10) ||
       '     BAPTIZ:' || CASE WHEN m.baptized_date <> '' THEN printf('%02d/%02d/%04d', m.baptized_date / 100 % 100, m.baptized_date % 100, m.baptized_date / 10000) ELSE 'MM/DD/YYYY' END || ' ' ||
         coalesce(x4.text, '') || char(13, 10) ||
       '     CONFRM:' || CASE WHEN m.confirmed_date <> '' THEN printf('%02d/%02d/%04d', m.confirmed_date / 100 % 100, m.confirmed_date % 100, m.confirmed_date / 10000) ELSE 'MM/DD/YYYY' END || ' ' ||
         coalesce(x5.text, '') || char(13, 10) ||
       '     MARRED:' || CASE WHEN m.married_date <> '' THEN printf('%02d/%02d/%04d', m.married_date / 100 % 100, m.married_date % 100, m.married_date / 10000) ELSE 'MM/DD/YYYY' END || ' ' ||
         coalesce(x6.text, '') || char(13, 10) ||
       '     MARRTO           :' || coalesce(x7.text, '') || char(13, 10) ||
       '     RECVD            :' || coalesce(x8.text, '') || char(13, 10) ||
       '     XFER  :' || CASE WHEN m.member_since <> '' THEN printf('%02d/%02d/%04d', m.member_since / 100 % 100, m.member_since % 100, m.member_since / 10000) ELSE 'MM/DD/YYYY' END || ' ' ||
         coalesce(x9.text, '') || char(13, 10) ||
       '     DEATH :' || CASE WHEN m.death_date <> '' THEN printf('%02d/%02d/%04d', m.death_date / 100 % 100, m.death_date % 100, m.death_date / 10000) ELSE 'MM/DD/YYYY' END || ' ' ||
         coalesce(x10.text, '') || char(13, 10) ||
       '     BURIAL:' || CASE WHEN m.burial_date <> '' THEN printf('%02d/%02d/%04d', m.burial_date / 100 % 100, m.burial_date % 100, m.burial_date / 10000) ELSE 'MM/DD/YYYY' END || ' ' ||
         coalesce(x11.text, '') || char(13, 10) ||
       char(13, 10) ||
       '         ------------- Children and/or other information ---------' || char(13, 10) ||
       char(13, 10) ||
       '     CHILD1 :' || coalesce(x12.text, '') || char(13, 10) ||
       '     CHILD2 :' || coalesce(x13.text, '') || char(13, 10) ||
       '     CHILD3 :' || coalesce(x14.text, '')
  FROM mail f
  JOIN members m ON m.mail_no = f.mail_no
  LEFT JOIN membext x1 ON x1.person_id = m.person_id AND x1.slot = 1
  LEFT JOIN membext x2 ON x2.person_id = m.person_id AND x2.slot = 2
  LEFT JOIN membext x3 ON x3.person_id = m.person_id AND x3.slot = 3
  LEFT JOIN membext x4 ON x4.person_id = m.person_id AND x4.slot = 4
  LEFT JOIN membext x5 ON x5.person_id = m.person_id AND x5.slot = 5
  LEFT JOIN membext x6 ON x6.person_id = m.person_id AND x6.slot = 6
  LEFT JOIN membext x7 ON x7.person_id = m.person_id AND x7.slot = 7
  LEFT JOIN membext x8 ON x8.person_id = m.person_id AND x8.slot = 8
  LEFT JOIN membext x9 ON x9.person_id = m.person_id AND x9.slot = 9
  LEFT JOIN membext x10 ON x10.person_id = m.person_id AND x10.slot = 10
  LEFT JOIN membext x11 ON x11.person_id = m.person_id AND x11.slot = 11
  LEFT JOIN membext x12 ON x12.person_id = m.person_id AND x12.slot = 12
  LEFT JOIN membext x13 ON x13.person_id = m.person_id AND x13.slot = 13
  LEFT JOIN membext x14 ON x14.person_id = m.person_id AND x14.slot = 14
 ORDER BY upper(substr(f.last_name || '          ', 1, 10) || substr(f.first_name || '   ', 1, 3)), f.mail_no, m.member_seq;
