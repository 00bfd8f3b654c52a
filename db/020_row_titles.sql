/*
  The words of a template's two row columns. "Код" now always names the form's own code of a
  row (1110); the row's number in the template (110) is "№ строки". The program used to give a
  new template the titles 'Код' (number) and 'Обозначение' (form code), and the demo templates
  'Код' and 'Код по форме' or 'Код' and none: a template that still carries one of those pairs
  gets the new words. A pair with a title of the author's own ('Код' and 'Шифр', '№ п/п' and
  'Код по форме', ...) stays as typed.
*/

UPDATE REPORT SET NAMEROWCODE = 'Код'
 WHERE NAMEROWNUM = 'Код' AND NAMEROWCODE IN ('Код по форме', 'Обозначение');

UPDATE REPORT SET NAMEROWNUM = '№ строки'
 WHERE NAMEROWNUM = 'Код' AND (NAMEROWCODE IS NULL OR NAMEROWCODE = '' OR NAMEROWCODE = 'Код');
