{ message_box.pp -- a console program that shows a message box and exits with its answer. }
program message_box;
{$mode objfpc}{$H+}
uses Windows, rows;

var
  answer: Integer;
begin
  Row('before', 'message box');
  answer := MessageBox(0, 'Disk is full.'#10'Free some space.', 'Setup', MB_OK or MB_ICONWARNING);
  Row('answer', answer);
  answer := MessageBoxW(0, 'Wide text', 'Wide caption', MB_YESNO);
  Row('wide answer', answer);
  Halt(answer);
end.
