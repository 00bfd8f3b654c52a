/*
  The codes of an organisation that the statutory forms print in their code blocks besides
  ОКПО and ИНН: the kind of economic activity by ОКВЭД 2 ("NN", "NN.N", "NN.NN", "NN.NN.N"
  or "NN.NN.NN"), the legal form by ОКОПФ (five digits) and the form of property by ОКФС
  (two digits). They are texts, so leading zeros and the dots stay as written. Existing
  organisations get none until the user fills them in.
*/

ALTER TABLE COMPANY ADD OKVED2 VARCHAR(8);
ALTER TABLE COMPANY ADD OKOPF VARCHAR(5);
ALTER TABLE COMPANY ADD OKFS VARCHAR(2);

ALTER TABLE COMPANY ADD CONSTRAINT CK_COMPANY_OKVED2
    CHECK (OKVED2 IS NULL OR OKVED2 SIMILAR TO '[0-9]{2}(.[0-9]{1,2}(.[0-9]{1,2})?)?');
ALTER TABLE COMPANY ADD CONSTRAINT CK_COMPANY_OKOPF CHECK (OKOPF IS NULL OR OKOPF SIMILAR TO '[0-9]{5}');
ALTER TABLE COMPANY ADD CONSTRAINT CK_COMPANY_OKFS CHECK (OKFS IS NULL OR OKFS SIMILAR TO '[0-9]{2}');

COMMIT;
