/*
  The history of figures keeps one index: REPHISTORY rows are found by entry (DATAID, HISTID),
  which is how every reader asks for them. The key on HISTID and the index on CHANGED go:
  each cost every recorded change an index entry and the commit of every change a page
  write, while HISTID is unique by its sequence and only the purge, a rare administrator's
  command, looks for rows by time (it reads the table through). The rows recorded so far stay
  as they are.
*/

DROP INDEX IX_REPHISTORY_CHANGED;
ALTER TABLE REPHISTORY DROP CONSTRAINT PK_REPHISTORY;
