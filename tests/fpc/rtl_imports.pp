{ rtl_imports.pp -- reaches every function the run-time's units import from user32, advapi32, ole32
  and OleAut32 (System, SysUtils, Classes, Variants, VarUtils, Registry, EventLog, WinDirs), so that
  kitcheck's verdict on it covers them all, and prints what the less common ones answer. }
program rtl_imports;
{$mode objfpc}{$H+}
uses SysUtils, Classes, Variants, VarUtils, Registry, EventLog, WinDirs, rows;

type
  TSpecialDir = function(ID: Integer; CreateIfNotExists: Boolean): string;
  TNothing = class(TThread)
    procedure Execute; override;
  end;

procedure TNothing.Execute;
begin
end;

var
  g, g2: TGUID;
  s: string;
  reg: TRegistry;
  names: TStringList;
  info: TRegKeyInfo;
  log: TEventLog;
  special: TSpecialDir;
  v, v2: Variant;
  data: TVarData;
  t: TNothing;
  psa, psa2: PVarArray;
  w: WideString;
  day: Double;
begin
  Row('createguid', CreateGUID(g));
  CreateGUID(g2);
  s := GUIDToString(g);
  Row('guid shape', (Length(s) = 38) and (s[1] = '{') and (s[16] = '4') and (s[21] in ['8', '9', 'A', 'B']));
  Row('guids differ', not IsEqualGUID(g, g2));
  special := @GetWindowsSpecialDir;
  Row('special folder function', Assigned(special));

  reg := TRegistry.Create(KEY_READ);
  names := TStringList.Create;
  try
    reg.RootKey := HKEY_CURRENT_USER;
    Row('open', reg.OpenKeyReadOnly('Software'));
    Row('key info', reg.GetKeyInfo(info));
    Row('has subkeys', reg.HasSubKeys);
    reg.GetKeyNames(names);
    Row('subkey names', names.Count > 0);
    reg.GetValueNames(names);
    Row('value names after', names.Count > 0);
    Row('delete missing value', reg.DeleteValue('No Such Value'));
    Row('read missing value', '"' + reg.ReadString('No Such Value') + '"');
    reg.CloseKey;
    Row('connect to this machine', reg.RegistryConnect(''));
    reg.Access := KEY_ALL_ACCESS;
    reg.RootKey := HKEY_CURRENT_USER;
    if reg.OpenKey('Software\dosxkit import probe', True) then
      try
        reg.WriteString('probe', 'x');
      except
        on E: Exception do
          Row('write', E.ClassName);
      end;
    reg.CloseKey;
    reg.DeleteKey('Software\dosxkit import probe');
  finally
    names.Free;
    reg.Free;
  end;

  log := TEventLog.Create(nil);
  try
    log.LogType := ltSystem;
    log.Identification := 'rtl_imports';
    log.RaiseExceptionOnError := False;
    log.Info('an event');
    Row('event logged', 'no exception');
  finally
    log.Free;
  end;

  v := VarArrayCreate([0, 2], varVariant);
  v[0] := 'x';
  v2 := v;
  VarArrayRedim(v2, 4);
  Row('array copy bounds', IntToStr(VarArrayHighBound(v, 1)) + ' ' + IntToStr(VarArrayHighBound(v2, 1)));
  VariantInit(data);
  Row('copy by reference', VariantCopyInd(data, TVarData(v2)) = VAR_OK);
  VariantClear(data);
  Row('date from text', VarToStr(VarAsType('12/25/2026', varDate)));

  { The safe-array calls a program makes through VarUtils itself. }
  Row('alloc descriptor', SafeArrayAllocDescriptor(1, psa) = VAR_OK);
  psa^.ElementSize := 4;
  psa^.Bounds[0].ElementCount := 3;
  psa^.Bounds[0].LowBound := 1;
  Row('alloc data', SafeArrayAllocData(psa) = VAR_OK);
  Row('element size', SafeArrayGetElemsize(psa));
  Row('dimensions', SafeArrayGetDim(psa));
  Row('lock and unlock', (SafeArrayLock(psa) = VAR_OK) and (SafeArrayUnlock(psa) = VAR_OK));
  Row('copy', SafeArrayCopy(psa, psa2) = VAR_OK);
  Row('copy data', SafeArrayCopyData(psa, psa2) = VAR_OK);
  Row('destroy copy', SafeArrayDestroy(psa2) = VAR_OK);
  Row('destroy data', SafeArrayDestroyData(psa) = VAR_OK);
  Row('destroy descriptor', SafeArrayDestroyDescriptor(psa) = VAR_OK);
  w := '12/25/2026';
  Row('vardatefromstr', VarDateFromStr(PWideChar(w), 0, 0, day) = VAR_OK);
  Row('vardatefromstr day', Round(day));
  Beep;
  t := TNothing.Create(False);
  t.WaitFor;
  t.Free;
  Row('done', True);
end.
