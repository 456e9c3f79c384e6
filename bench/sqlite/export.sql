-- The three tables written out as CSV files.
.mode csv
.output MAIL.CSV
SELECT * FROM mail;
.output MEMBERS.CSV
SELECT * FROM members;
.output MEMBEXT.CSV
SELECT * FROM membext;
