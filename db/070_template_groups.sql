/*
  Groups of templates: a head office gathers its templates (the yearly statements, the
  monthly ones, the tax forms ...) so that the filing monitor and the console's status show
  one group at a time. A template belongs to at most one group; removing a group leaves its
  templates without one. Existing templates get no group.
*/

CREATE TABLE REPGROUP (
    GROUPID INTEGER NOT NULL,
    NAME    VARCHAR(80) NOT NULL,
    CONSTRAINT PK_REPGROUP PRIMARY KEY (GROUPID),
    CONSTRAINT UQ_REPGROUP_NAME UNIQUE (NAME),
    CONSTRAINT CK_REPGROUP_NAME CHECK (TRIM(NAME) <> '')
);

CREATE SEQUENCE GEN_REPGROUP_ID;

ALTER TABLE REPORT ADD REPGROUP INTEGER;
ALTER TABLE REPORT ADD CONSTRAINT FK_REPORT_REPGROUP FOREIGN KEY (REPGROUP) REFERENCES REPGROUP (GROUPID)
    ON DELETE SET NULL;

SET TERM ^ ;

CREATE TRIGGER REPGROUP_BI FOR REPGROUP ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    NEW.GROUPID = NEXT VALUE FOR GEN_REPGROUP_ID;
END^

SET TERM ; ^

COMMIT;
