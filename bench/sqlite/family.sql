-- FMEMBER.REP: for every family with members, in name order, the family's line
-- (name, address from column 39, each cut to its columns, telephone number from column 63 when the family
-- allows it), a line per member and an empty line; a page header where the lines
-- so far pass a page of 57.
.output FMEMBER.OUT
.mode list
.separator "" "\r\n"
WITH family AS (
  SELECT f.*,
         (SELECT count(*) FROM members m WHERE m.mail_no = f.mail_no) AS size,
         (SELECT group_concat(line, char(13, 10))
            FROM (SELECT '        ' || relationship || ' ' || adult || ' ' || member_status || ' ' ||
                         first_name || ' ' || last_name AS line
                    FROM members m WHERE m.mail_no = f.mail_no ORDER BY m.member_seq)) AS member_lines,
         row_number() OVER (ORDER BY upper(substr(f.last_name || '          ', 1, 10) || substr(f.first_name || '   ', 1, 3)), f.mail_no) AS n
    FROM mail f
   WHERE EXISTS (SELECT 1 FROM members m WHERE m.mail_no = f.mail_no)
), paged AS (
  SELECT *, (sum(size + 2) OVER (ORDER BY n ROWS UNBOUNDED PRECEDING) - size - 2 + 4) / 54 + 1 AS page
    FROM family
), entry AS (
  SELECT *, lag(page) OVER (ORDER BY n) AS previous_page FROM paged
)
SELECT CASE WHEN n = 1 THEN
           '                           Bethany Meadow Church' || char(13, 10) ||
           '                           218 Linden Avenue' || char(13, 10) ||
           '                           Ashbury Springs, OH 45391' || char(13, 10) ||
           '                  - - - - - - - - - - - - - - - - - - - - - - - - -' || char(13, 10) ||
           '     CHURCH FAMILY REPORT        Generated on ' || strftime('%m/%d/%Y', 'now') ||
           '          Page :   1' || char(13, 10) ||
           '     -----------------------------------------------------------------------' || char(13, 10)
         WHEN page <> previous_page THEN
           char(12) || '                           Bethany Meadow Church' || char(13, 10) ||
           '     CHURCH FAMILY REPORT        Generated on ' || strftime('%m/%d/%Y', 'now') ||
           '          Page :' || printf('%4d', page) || char(13, 10) ||
           '     -----------------------------------------------------------------------' || char(13, 10)
         ELSE '' END ||
       substr(printf('%-61s', substr(printf('%-37s', '     ' || upper(last_name) || ', ' || title || ' ' || first_name), 1, 37) ||
                              ' ' || address), 1, 61) ||
       CASE WHEN publish = 'Y' THEN ' ' || home_phone ELSE '' END || char(13, 10) ||
       member_lines || char(13, 10)
  FROM entry
 ORDER BY n;
SELECT char(13, 10) || '     There are ' || printf('%5d', count(*)) || ' families in the Directory.'
  FROM mail f
 WHERE EXISTS (SELECT 1 FROM members m WHERE m.mail_no = f.mail_no);
