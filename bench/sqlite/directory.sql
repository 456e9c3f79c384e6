-- DIRECTY.REP: for every family with members, in name order, the names (the head
-- with the title, a wife after "&", the others in parentheses), the address with
-- dot leaders and the telephone number when the family allows it; a page header
-- before the first family and every 19 families after the first 17.
.output DIRECTY.OUT
.mode list
.separator "" "\r\n"
WITH family AS (
  SELECT f.*, h.title AS head_title, h.first_name AS head_first, w.first_name AS wife_first,
         (SELECT group_concat(first_name, ', ')
            FROM (SELECT c.first_name FROM members c
                   WHERE c.mail_no = f.mail_no AND c.member_seq > 1 + (w.first_name IS NOT NULL)
                   ORDER BY c.member_seq)) AS children,
         row_number() OVER (ORDER BY upper(substr(f.last_name || '          ', 1, 10) || substr(f.first_name || '   ', 1, 3)), f.mail_no) AS n
    FROM mail f
    JOIN members h ON h.mail_no = f.mail_no AND h.member_seq = 1
    LEFT JOIN members w ON w.mail_no = f.mail_no AND w.member_seq = 2 AND w.relationship = 'W'
), entry AS (
  SELECT n,
         CASE WHEN n = 1 THEN 0 WHEN n >= 18 AND (n - 18) % 19 = 0 THEN (n - 18) / 19 + 2 END AS page,
         '     ' || upper(last_name) || ', ' || head_title || ' ' || head_first ||
           CASE WHEN wife_first IS NULL THEN '' ELSE ' & ' || wife_first || ' ' END ||
           CASE WHEN children IS NULL THEN ''
                WHEN wife_first IS NULL THEN ' (' || children || ')'
                ELSE '(' || children || ')' END AS names,
         '         ' || CASE WHEN address = '' THEN '' ELSE address || ', ' END ||
           city || ', ' || state || ' ' || zip AS place,
         CASE WHEN publish = 'Y' THEN home_phone ELSE '' END AS phone
    FROM family
)
SELECT CASE
         WHEN page IS NULL THEN ''
         WHEN page = 0 THEN
           '                           Bethany Meadow Church' || char(13, 10) ||
           '                           218 Linden Avenue' || char(13, 10) ||
           '                           Ashbury Springs, OH 45391' || char(13, 10) ||
           '                  - - - - - - - - - - - - - - - - - - - - - - - - -' || char(13, 10) ||
           '    CHURCH DIRECTORY            Generated on ' || strftime('%m/%d/%Y', 'now') ||
           '          Page :   1' || char(13, 10) ||
           '     -----------------------------------------------------------------------' || char(13, 10)
         ELSE
           char(12) || '                           Bethany Meadow Church' || char(13, 10) ||
           '    CHURCH DIRECTORY            Generated on ' || strftime('%m/%d/%Y', 'now') ||
           '          Page :' || printf('%4d', page) || char(13, 10) ||
           '     -----------------------------------------------------------------------' || char(13, 10)
       END ||
       names || char(13, 10) ||
       place || substr('..............................................................', 1, max(0, 62 - length(place))) ||
       phone || char(13, 10)
  FROM entry
 ORDER BY n;
SELECT char(13, 10) || '     There are ' || printf('%5d', count(*)) || ' families in the Directory.'
  FROM mail f
 WHERE EXISTS (SELECT 1 FROM members m WHERE m.mail_no = f.mail_no AND m.member_seq = 1);
