{ A Delphi or Free Pascal host through bindings/pascal/Nfcinit.pas: find a
  target, read what the module knows of it, exchange three bytes with it,
  release it, printing each result.  The same source builds as a 32-bit
  program (nfcinit.dll) and as a 64-bit one (nfcinit64.dll, which runs the
  calls in nfcinit.dll through its helper).  See examples/README.md.

  Exits with 0 when every step succeeds, 1 when one gets the module's
  status, 2 when one fails (-1: ENfcinitTransferFailed), and 4 when the DLL
  cannot be used (ENfcinitLoadError). }
program PascalHost;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$APPTYPE CONSOLE}

uses
  SysUtils, Nfcinit;

var
  Nfc: TNfcinit;
  Reply: TBytes;
  Status, I: Integer;
  Line: string;

begin
  try
    { nfcinit.dll from beside the exe (or TNfcinit.Create('C:\app\nfcinit.dll')). }
    Nfc := TNfcinit.Create;
  except
    on E: ENfcinitLoadError do
    begin
      WriteLn(ErrOutput, E.Message);
      Halt(4);
    end;
  end;
  try
    try
      Status := Nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0);   { no data }
      WriteLn('Find_Target: ', Status);
      if Status = 0 then
      begin
        Status := Nfc.Target(Reply);                      { the whole reply, as TBytes }
        Line := '';
        for I := 0 to High(Reply) do
          Line := Line + ' ' + LowerCase(IntToHex(Reply[I], 2));
        WriteLn('Target: ', Status, ' (', Trim(Line), ')');
      end;
      if Status = 0 then
      begin
        Status := Nfc.DepReq(0, $11, $22, [$AA, $BB, $CC]);  { mode 0 }
        WriteLn('DEP_REQ: ', Status);
      end;
      if Status = 0 then
      begin
        Status := Nfc.RlsReq(0, 0);
        WriteLn('RLS_REQ: ', Status);
      end;
      if Status <> 0 then
        ExitCode := 1;
    except
      on E: ENfcinitTransferFailed do
      begin
        WriteLn(E.Operation, ': -1 (', E.Reason, ')');   { the bridge's reason, or what -1 means }
        ExitCode := 2;
      end;
    end;
  finally
    Nfc.Free;
  end;
end.
