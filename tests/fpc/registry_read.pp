{ registry_read.pp -- TRegistry opening a key and reading its values, and a write that must not
  pretend to be stored. }
program registry_read;
{$mode objfpc}{$H+}
uses SysUtils, Classes, Registry, Windows, rows;

const
  KnownKey = 'Software\Microsoft\Windows\CurrentVersion';
  MissingKey = 'Software\No Such Vendor\No Such Product';

var
  reg: TRegistry;
  names: TStringList;
begin
  reg := TRegistry.Create(KEY_READ);
  try
    reg.RootKey := HKEY_LOCAL_MACHINE;
    Row('open known key', reg.OpenKeyReadOnly(KnownKey));
    Row('current path', reg.CurrentPath);
    Row('value exists', reg.ValueExists('ProgramFilesDir'));
    try
      Row('read string', '"' + reg.ReadString('ProgramFilesDir') + '"');
    except
      on E: Exception do
        Row('read string', E.ClassName);
    end;
    try
      Row('read integer', reg.ReadInteger('ProgramFilesDir'));
    except
      on E: Exception do
        Row('read integer', E.ClassName);
    end;
    Row('missing value exists', reg.ValueExists('No Such Value'));
    Row('missing value string', '"' + reg.ReadString('No Such Value') + '"');
    reg.CloseKey;
    Row('open missing key', reg.OpenKeyReadOnly(MissingKey));
    reg.CloseKey;
    reg.RootKey := HKEY_CURRENT_USER;
    Row('key exists', reg.KeyExists('Software'));
    names := TStringList.Create;
    if reg.OpenKeyReadOnly('Software\Wine\No Such Subkey') then
      reg.GetValueNames(names);
    Row('value names', names.Count);
    names.Free;
    reg.CloseKey;
  finally
    reg.Free;
  end;

  reg := TRegistry.Create(KEY_ALL_ACCESS);
  try
    reg.RootKey := HKEY_CURRENT_USER;
    Row('create key', reg.OpenKey('Software\dosxkit registry probe', True));
    try
      reg.WriteString('probe', 'stored');
      Row('write string', 'stored');
    except
      on E: Exception do
        Row('write string', E.ClassName);
    end;
    Row('read back', '"' + reg.ReadString('probe') + '"');
    reg.CloseKey;
    Row('delete key', reg.DeleteKey('Software\dosxkit registry probe'));
  finally
    reg.Free;
  end;
end.
