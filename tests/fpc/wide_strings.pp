{ wide_strings.pp -- WideString assignment, concatenation, length, editing and conversion. Every
  WideString is a BSTR of OleAut32, so each line below allocates, copies or frees through it. }
program wide_strings;
{$mode objfpc}{$H+}
uses SysUtils, rows;

var
  w, w2, w3: WideString;
  a: AnsiString;
  u: UnicodeString;
  i, sum: Integer;
  parts: array of WideString;
begin
  w := 'hello';
  Row('assign', AnsiString(w));
  Row('length', Length(w));
  w2 := w + ', ' + 'world';
  Row('concat', AnsiString(w2));
  Row('concat length', Length(w2));
  w3 := w2;
  w3[1] := 'H';
  Row('copy is separate', AnsiString(w2) + ' / ' + AnsiString(w3));
  w := '';
  Row('empty length', Length(w));
  Row('empty is nil', Pointer(w) = nil);

  w := 'ab'#0'cd';
  Row('embedded zero length', Length(w));
  w2 := w;
  Row('embedded zero copy length', Length(w2));
  Row('embedded zero copy units', HexUnits(w2));
  w2 := w2 + w;
  Row('embedded zero concat length', Length(w2));

  Row('ansi code page', DefaultSystemCodePage);
  a := 'caf'#$E9;
  SetCodePage(RawByteString(a), 1252, False);
  w := WideString(a);
  Row('from ansi units', HexUnits(w));
  w2 := WideChar($20AC) + WideString(' 5');
  a := AnsiString(w2);
  Row('euro to cp1252 bytes', HexBytes(a));
  u := w;
  Row('to unicodestring units', HexUnits(u));
  a := UTF8Encode(w);
  Row('utf-8 bytes', HexBytes(a));
  Row('utf-8 back units', HexUnits(UTF8Decode(a)));

  w := 'The quick brown fox';
  Row('pos', Pos(WideString('brown'), w));
  Row('copy', AnsiString(Copy(w, 5, 5)));
  Delete(w, 4, 6);
  Row('delete', AnsiString(w));
  Insert(WideString(' very'), w, 4);
  Row('insert', AnsiString(w));
  SetLength(w, 3);
  Row('shortened', AnsiString(w));
  SetLength(w, 1000);
  Row('grown length', Length(w));
  Row('grown keeps head', AnsiString(Copy(w, 1, 3)));
  Row('int to widestring', AnsiString(WideString(IntToStr(-12345))));
  Row('widecomparestr', WideCompareStr('abc', 'abd') < 0);
  Row('widesametext', WideSameText('Hello', 'hELLO'));

  { Many strings alive at once, then released: the heap must hand back every block intact. }
  SetLength(parts, 2000);
  for i := 0 to High(parts) do
    parts[i] := WideString(IntToStr(i)) + StringOfChar(WideChar('x'), i mod 37);
  sum := 0;
  for i := 0 to High(parts) do
    Inc(sum, Length(parts[i]) + Ord(parts[i][1]));
  Row('2000 strings checksum', sum);
  parts := nil;
  Row('done', True);
end.
