-- The keys of our three index files: a family's name part (last name to 10, first
-- name to 3, in capitals) and mail number; mail and member number; person number
-- and extra line number.
BEGIN;
CREATE INDEX mail_name ON mail (upper(substr(last_name || '          ', 1, 10) || substr(first_name || '   ', 1, 3)), mail_no);
CREATE INDEX members_key ON members (mail_no, member_seq);
CREATE INDEX membext_key ON membext (person_id, slot);
COMMIT;
