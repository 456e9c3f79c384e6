-- MLABELS.REP: a six-line label for every family that wants mail, in the order of
-- the first five characters of the zip code and the family's name part.
.output MLABELS.OUT
.mode list
.separator "" "\r\n"
SELECT title || ' ' || first_name || ' ' || last_name || char(13, 10) ||
       address || char(13, 10) ||
       city || ', ' || state || ' ' || zip || char(13, 10, 13, 10, 13, 10)
  FROM mail
 WHERE mailout = 'Y'
 ORDER BY upper(substr(zip, 1, 5) || substr(last_name || '          ', 1, 10) || substr(first_name || '   ', 1, 3)), rowid;
SELECT char(13, 10) || printf('%5d', count(*)) || ' Labels printed.' || char(13, 10) ||
       'Generated on ' || strftime('%m/%d/%Y', 'now') || char(13, 10, 13, 10, 13, 10)
  FROM mail
 WHERE mailout = 'Y';
