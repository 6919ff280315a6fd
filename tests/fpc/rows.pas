{ rows.pas -- the output of the Pascal test programs: one "name: value" line per checked value. }
unit rows;
{$mode objfpc}{$H+}

interface

procedure Row(const Name, Value: string);
procedure Row(const Name: string; Value: Int64);
procedure Row(const Name: string; Value: Boolean);
{ The bytes of an ANSI string and the code units of a wide string, as hexadecimal: rows stay ASCII
  whatever the console's code page. }
function HexBytes(const S: RawByteString): string;
function HexUnits(const W: WideString): string;

implementation

uses SysUtils;

procedure Row(const Name, Value: string);
begin
  WriteLn(Name, ': ', Value);
  Flush(Output);
end;

procedure Row(const Name: string; Value: Int64);
begin
  Row(Name, IntToStr(Value));
end;

procedure Row(const Name: string; Value: Boolean);
begin
  Row(Name, BoolToStr(Value, True));
end;

{ Count units of Size bytes (1 or 2) from P, each as 2 * Size hexadecimal digits. }
function HexRun(P: PByte; Count, Size: Integer): string;
var
  i, code: Integer;
begin
  Result := '';
  for i := 0 to Count - 1 do
  begin
    if Size = 1 then
      code := P[i]
    else
      code := PWord(P)[i];
    Result := Result + IntToHex(code, 2 * Size) + ' ';
  end;
  Result := TrimRight(Result);
end;

function HexBytes(const S: RawByteString): string;
begin
  Result := HexRun(PByte(S), Length(S), 1);
end;

function HexUnits(const W: WideString): string;
begin
  Result := HexRun(PByte(W), Length(W), 2);
end;

end.
