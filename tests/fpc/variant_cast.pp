{ variant_cast.pp -- VarAsType between strings, integers, doubles, currency, dates and booleans,
  the exception each failed cast raises, and string variants that hold a zero unit. }
program variant_cast;
{$mode objfpc}{$H+}
uses SysUtils, Variants, rows;

{ One cast: the result as text with its variant type, or the class of the exception it raised. }
procedure Cast(const Name: string; const V: Variant; T: TVarType);
var
  r: Variant;
begin
  try
    r := VarAsType(V, T);
    Row(Name, VarToStr(r) + ' (' + VarTypeAsText(VarType(r)) + ')');
  except
    on E: Exception do
      Row(Name, E.ClassName + ': ' + E.Message);
  end;
end;

var
  w: WideString;
  v, v2: Variant;
  d: TDateTime;
begin
  Cast('string to integer', '42', varInteger);
  Cast('negative string to integer', '-17', varInteger);
  Cast('blank-padded string to integer', ' 7 ', varInteger);
  Cast('string to double', '3.25', varDouble);
  Cast('exponent string to double', '1.5E3', varDouble);
  Cast('string to currency', '12.5', varCurrency);
  Cast('string to boolean', 'True', varBoolean);
  Cast('lower-case string to boolean', 'false', varBoolean);
  Cast('string to date', '12/25/2026', varDate);
  Cast('date-time string to date', '12/25/2026 13:45:00', varDate);
  Cast('text to integer', 'abc', varInteger);
  Cast('text to double', 'abc', varDouble);
  Cast('text to boolean', 'maybe', varBoolean);
  Cast('text to date', 'not a date', varDate);
  Cast('huge string to integer', '99999999999', varInteger);
  Cast('huge string to currency', '1E30', varCurrency);

  Cast('integer to string', 42, varOleStr);
  Cast('integer to double', 42, varDouble);
  Cast('integer to boolean', 0, varBoolean);
  Cast('double to string', 3.25, varOleStr);
  Cast('large double to string', 1E20, varOleStr);
  Cast('double to integer', 2.5, varInteger);
  Cast('double 3.5 to integer', 3.5, varInteger);
  Cast('huge double to integer', 1E12, varInteger);
  Cast('boolean to integer', True, varInteger);
  Cast('boolean to string', True, varOleStr);
  Cast('false to string', False, varOleStr);
  d := EncodeDate(2026, 12, 25) + EncodeTime(13, 45, 0, 0);
  v := d;
  Cast('date to double', v, varDouble);
  Cast('date to string', v, varOleStr);
  Cast('date only to string', VarFromDateTime(EncodeDate(2026, 12, 25)), varOleStr);
  Cast('double to date', 46016.5, varDate);
  Cast('currency to string', VarAsType(12.5, varCurrency), varOleStr);

  { A string variant keeps every unit when it is copied and cast to itself. }
  w := 'ab'#0'cd';
  v := w;
  v2 := v;
  Row('copied string variant length', Length(WideString(v2)));
  v2 := VarAsType(v, varOleStr);
  Row('string cast to string length', Length(WideString(v2)));
  Row('string variant units', HexUnits(WideString(v2)));

  v := '2';
  v2 := 3;
  Row('string plus integer', VarToStr(v + v2));
  Row('string times double', VarToStr(v * 1.5));
  Row('variant compare', v < v2);
end.
