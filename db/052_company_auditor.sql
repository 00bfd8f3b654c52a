/*
  What the balance sheet's audit block prints for an organisation: whether its statements are
  subject to a mandatory audit ('1' yes, '0' no, null not stated: the boxes stay empty), and
  its auditor: the audit organisation's name or the individual auditor's full name, the
  auditor's ИНН (10 digits for an organisation, 12 for an individual) and its ОГРН (13 digits)
  or ОГРНИП (15 digits). The numbers are texts, so leading zeros stay. Existing organisations
  get none until the user fills them in.
*/

ALTER TABLE COMPANY ADD AUDITED CHAR(1);
ALTER TABLE COMPANY ADD AUDITORNAME VARCHAR(160);
ALTER TABLE COMPANY ADD AUDITORINN VARCHAR(12);
ALTER TABLE COMPANY ADD AUDITOROGRN VARCHAR(15);

ALTER TABLE COMPANY ADD CONSTRAINT CK_COMPANY_AUDITED CHECK (AUDITED IS NULL OR AUDITED IN ('0', '1'));
ALTER TABLE COMPANY ADD CONSTRAINT CK_COMPANY_AUDITORINN
    CHECK (AUDITORINN IS NULL OR AUDITORINN SIMILAR TO '([0-9]{10})|([0-9]{12})');
ALTER TABLE COMPANY ADD CONSTRAINT CK_COMPANY_AUDITOROGRN
    CHECK (AUDITOROGRN IS NULL OR AUDITOROGRN SIMILAR TO '([0-9]{13})|([0-9]{15})');

COMMIT;
