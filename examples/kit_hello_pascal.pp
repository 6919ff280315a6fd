{ kit_hello_pascal.pp -- a Free Pascal console program for the kit. Free Pascal's run-time imports
  user32 and OleAut32 (and advapi32 with the registry units), which the kit supplies. From this folder, with the cross compiler
  that scripts/setup.sh builds:

    $ ../build/fpc/bin/ppcross386 -Twin32 -O2 '-Fu../build/fpc/units/*' kit_hello_pascal.pp
    $ bash ../scripts/kit.sh kitcheck kit_hello_pascal.exe
    $ mkdir -p deploy && cp kit_hello_pascal.exe ../build/cross/bin/user32.dll ../build/cross/bin/OleAut32.dll ../build/cross/bin/cellar.dll deploy/
    $ bash ../scripts/kit.sh kitcheck --deployed --run deploy/kit_hello_pascal.exe
}
program kit_hello_pascal;

var
  w: WideString;
begin
  w := WideString('hello from Free Pascal');
  writeln(w);
  writeln(UpCase('upper case: ') + UpCase(w));
  ExitCode := 6;
end.
