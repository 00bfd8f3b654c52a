/*
  Closed periods: a period whose reports are filed is closed, and then no figure of its
  entries can be written, no entry made in it, moved into or out of it, or deleted, whichever
  way the change comes (the triggers of 541_closed_periods.sql). A row of CLOSEDPERIOD closes
  its period: who closed it and when. Closing and reopening go through SETPERIODCLOSED, which
  needs the right CLOSEPERIODS '1' in R_USERS (administrators always may) and records the
  change in the history of every entry of the period.
*/

CREATE TABLE CLOSEDPERIOD (
    PERIOD       INTEGER NOT NULL,
    CLOSEDBY     VARCHAR(63) CHARACTER SET UTF8 NOT NULL,
    CLOSEDAT     TIMESTAMP NOT NULL,
    CONSTRAINT PK_CLOSEDPERIOD PRIMARY KEY (PERIOD),
    CONSTRAINT FK_CLOSEDPERIOD_PERIOD FOREIGN KEY (PERIOD) REFERENCES PERIOD (PERID) ON DELETE CASCADE
);

ALTER TABLE R_USERS ADD CLOSEPERIODS VARCHAR(1) DEFAULT '0' NOT NULL;
ALTER TABLE R_USERS ADD CONSTRAINT CK_R_USERS_CLOSEPERIODS CHECK (CLOSEPERIODS IN ('0', '1'));

CREATE EXCEPTION E_REP_PERIOD_CLOSED 'Период "@1" закрыт: отчеты за него не изменяются. Чтобы изменить их, период нужно открыть.';
CREATE EXCEPTION E_REP_NO_CLOSE 'Нет права закрывать и открывать периоды у пользователя @1.';
