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

function HexBytes(const S: RawByteString): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to Length(S) do
    Result := Result + IntToHex(Ord(S[i]), 2) + ' ';
  Result := TrimRight(Result);
end;

function HexUnits(const W: WideString): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to Length(W) do
    Result := Result + IntToHex(Ord(W[i]), 4) + ' ';
  Result := TrimRight(Result);
end;

end.
