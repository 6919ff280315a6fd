{ case_mapping.pp -- AnsiUpperCase / AnsiLowerCase (user32's CharUpperBuffA / CharLowerBuffA) and
  WideUpperCase / WideLowerCase (CharUpperBuffW / CharLowerBuffW) on ASCII and accented text. }
program case_mapping;
{$mode objfpc}{$H+}
uses SysUtils, rows;

var
  a: AnsiString;
  w: WideString;
begin
  Row('ansiuppercase ascii', AnsiUpperCase('Hello, World 123!'));
  Row('ansilowercase ascii', AnsiLowerCase('Hello, World 123!'));
  Row('uppercase ascii', UpperCase('mixed Case'));
  a := 'caf'#$E9' '#$E0' la';
  SetCodePage(RawByteString(a), 1252, False);
  Row('ansiuppercase accented bytes', HexBytes(AnsiUpperCase(a)));
  a := 'CAF'#$C9;
  SetCodePage(RawByteString(a), 1252, False);
  Row('ansilowercase accented bytes', HexBytes(AnsiLowerCase(a)));
  Row('wideuppercase ascii', AnsiString(WideUpperCase('abc xyz')));
  Row('widelowercase ascii', AnsiString(WideLowerCase('ABC XYZ')));
  w := 'stra'#$DF'e '#$E9#$FF#$0101#$03B1;
  Row('wideuppercase accented units', HexUnits(WideUpperCase(w)));
  w := #$C9#$0100#$0391'Z';
  Row('widelowercase accented units', HexUnits(WideLowerCase(w)));
  Row('widesametext ascii', WideSameText('MiXeD', 'mixed'));
  Row('ansisametext ascii', AnsiSameText('MiXeD', 'mixed'));
end.
