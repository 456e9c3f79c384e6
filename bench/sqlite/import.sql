-- The three exchange files' rows, tab-separated, into three new tables in one
-- transaction (run in a folder holding schema.sql and the .TSV files).
BEGIN;
.read schema.sql
.mode tabs
.import MAIL.TSV mail
.import MEMBERS.TSV members
.import MEMBEXT.TSV membext
COMMIT;
