{ threads.pp -- TThread and BeginThread workers that build, copy and compare WideStrings at the
  same time: every string is a BSTR of OleAut32, so the heap under it is shared by the threads. }
program threads;
{$mode objfpc}{$H+}
uses SysUtils, Classes, rows;

const
  Workers = 4;
  Rounds = 3000;

{ Builds and discards strings; the result depends only on the seed. }
function Churn(Seed: Integer): Integer;
var
  i: Integer;
  w, copy: WideString;
begin
  Result := 0;
  w := '';
  for i := 1 to Rounds do
  begin
    w := w + WideChar(Ord('a') + (Seed + i) mod 26);
    if Length(w) > 40 then
      w := System.Copy(w, 20, 10);
    copy := w;
    if copy = w then
      Inc(Result, Length(copy) + Ord(copy[1]));
  end;
end;

type
  TWorker = class(TThread)
  public
    Seed, Answer: Integer;
    procedure Execute; override;
  end;

procedure TWorker.Execute;
begin
  Answer := Churn(Seed);
end;

var
  Answers: array[0..Workers - 1] of Integer;

function PlainWorker(Arg: Pointer): PtrInt;
var
  n: PtrInt;
begin
  n := PtrInt(Arg);
  Answers[n] := Churn(100 + n);
  Result := n;
end;

var
  t: array[0..Workers - 1] of TWorker;
  ids: array[0..Workers - 1] of TThreadID;
  i: Integer;
begin
  for i := 0 to Workers - 1 do
  begin
    t[i] := TWorker.Create(True);
    t[i].Seed := i;
  end;
  for i := 0 to Workers - 1 do
    t[i].Start;
  for i := 0 to Workers - 1 do
  begin
    t[i].WaitFor;
    Row('tthread ' + IntToStr(i), IntToStr(t[i].Answer) + ' (alone ' + IntToStr(Churn(i)) + ')');
    t[i].Free;
  end;
  for i := 0 to Workers - 1 do
    ids[i] := BeginThread(@PlainWorker, Pointer(PtrInt(i)));
  for i := 0 to Workers - 1 do
  begin
    Row('beginthread ' + IntToStr(i) + ' wait', WaitForThreadTerminate(ids[i], 0));
    CloseThread(ids[i]);
    Row('beginthread ' + IntToStr(i), IntToStr(Answers[i]) + ' (alone ' + IntToStr(Churn(100 + i)) + ')');
  end;
end.
