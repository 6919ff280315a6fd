{ variant_arrays.pp -- variant arrays of one, two and three dimensions: creation, element get and
  put, bounds, the element order in memory (VarArrayLock), VarArrayRedim, copies, and the
  exceptions of a bad index and of resizing a locked array. Each is a safe array of OleAut32. }
program variant_arrays;
{$mode objfpc}{$H+}
uses SysUtils, Variants, rows;

{ The array's elements as they lie in memory, read through VarArrayLock. }
function Layout(const A: Variant; Count: Integer): string;
var
  p: PLongInt;
  i: Integer;
begin
  p := VarArrayLock(A);
  Result := '';
  for i := 0 to Count - 1 do
    Result := Result + IntToStr(p[i]) + ' ';
  VarArrayUnlock(A);
  Result := TrimRight(Result);
end;

function Bounds(const A: Variant): string;
var
  d: Integer;
begin
  Result := '';
  for d := 1 to VarArrayDimCount(A) do
    Result := Result + IntToStr(VarArrayLowBound(A, d)) + '..' + IntToStr(VarArrayHighBound(A, d)) + ' ';
  Result := TrimRight(Result);
end;

var
  a, b, c, s, t: Variant;
  i, j, k: Integer;
  p: Pointer;
begin
  a := VarArrayCreate([0, 4], varInteger);
  for i := 0 to 4 do
    a[i] := i * i;
  Row('1d bounds', Bounds(a));
  Row('1d dimensions', VarArrayDimCount(a));
  Row('1d element 3', Integer(a[3]));
  Row('1d layout', Layout(a, 5));
  try
    a[5] := 1;
    Row('1d index 5', 'stored');
  except
    on E: Exception do
      Row('1d index 5', E.ClassName);
  end;

  b := VarArrayCreate([0, 2, 1, 4], varInteger);
  Row('2d bounds', Bounds(b));
  try
    b[2, 3] := 23;
    Row('2d element [2,3]', Integer(b[2, 3]));
  except
    on E: Exception do
      Row('2d element [2,3]', E.ClassName);
  end;
  for i := 0 to 2 do
    for j := 1 to 4 do
      b[i, j] := i * 10 + j;
  Row('2d element [1,4]', Integer(b[1, 4]));
  Row('2d layout', Layout(b, 12));
  try
    b[3, 1] := 0;
    Row('2d index [3,1]', 'stored');
  except
    on E: Exception do
      Row('2d index [3,1]', E.ClassName);
  end;

  c := VarArrayCreate([0, 1, 0, 2, 1, 2], varInteger);
  for i := 0 to 1 do
    for j := 0 to 2 do
      for k := 1 to 2 do
        c[i, j, k] := i * 100 + j * 10 + k;
  Row('3d bounds', Bounds(c));
  Row('3d element [1,2,1]', Integer(c[1, 2, 1]));
  Row('3d layout', Layout(c, 12));

  VarArrayRedim(a, 7);
  Row('redim bounds', Bounds(a));
  Row('redim keeps elements', Layout(a, 5));
  Row('redim new element', Integer(a[7]));
  VarArrayRedim(a, 2);
  Row('redim shrunk', Layout(a, 3));
  VarArrayRedim(b, 6);
  Row('2d redim bounds', Bounds(b));
  Row('2d redim element [2,3]', Integer(b[2, 3]));
  Row('2d redim new element [0,6]', Integer(b[0, 6]));

  p := VarArrayLock(a);
  try
    VarArrayRedim(a, 50);
    Row('redim while locked', 'resized to ' + Bounds(a));
  except
    on E: Exception do
      Row('redim while locked', E.ClassName);
  end;
  Row('locked data still readable', PLongInt(p)[2]);
  VarArrayUnlock(a);
  Row('after unlock', Bounds(a));

  s := VarArrayCreate([1, 3], varVariant);
  s[1] := 'one';
  s[2] := 2.5;
  s[3] := True;
  Row('variant elements', VarToStr(s[1]) + ' ' + VarToStr(s[2]) + ' ' + VarToStr(s[3]));
  t := s;
  t[1] := 'changed';
  Row('copy is separate', VarToStr(s[1]) + ' / ' + VarToStr(t[1]));
  s := VarArrayCreate([0, 1], varOleStr);
  s[0] := WideString('ab'#0'cd');
  t := s;
  Row('string element copy length', Length(WideString(t[0])));
  t := VarArrayOf([1, 'two', 3.5]);
  Row('vararrayof', Bounds(t) + ' ' + VarToStr(t[1]));
  Row('is array', VarIsArray(t));
end.
