/*
  Groups of templates (070_template_groups.sql) are part of the templates' setup: only a user
  with the setup right makes, renames or removes one, whichever way he comes.
*/

SET TERM ^ ;

CREATE OR ALTER TRIGGER REPGROUP_BIUD_RIGHTS FOR REPGROUP ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS
BEGIN
    IF (RP_RIGHTSAPPLY() = 1) THEN
        EXECUTE PROCEDURE RP_CHECKSETUP;
END^

SET TERM ; ^

COMMIT;

EXECUTE PROCEDURE RP_GRANTRIGHTS;

COMMIT;
