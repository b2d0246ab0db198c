{ A host that calls nfcinit.dll (nfcinit64.dll in a 64-bit build) through
  the functions Nfcinit.pas declares as the DLL's exports, which Windows
  binds when the program starts.  Its words: the session's steps
  (HostSteps), and
    refusals   the library's refusals and limits (HostSteps.CheckRefusals)
  Exits with 0 when every call returned 0 and every check passed. }
program StaticHost;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$APPTYPE CONSOLE}

uses
  SysUtils, Nfcinit, HostSteps;

const
  { What Target's buffer holds before the call, to tell what it wrote. }
  UNTOUCHED = $5A;

function BridgeReason: string;
begin
{$IFDEF CPU64}
  Result := string(UTF8ToString(Nfcinit_Bridge_Error));
{$ELSE}
  Result := '';
{$ENDIF}
end;

function Call(const Step: string; Handle: Integer; out Reply: TBytes;
  out Reason, Extra: string): Integer;
var
  Buffer: array[0..NFCINIT_REPLY_SIZE - 1] of Byte;
  I: Integer;
begin
  FillChar(Buffer, SizeOf(Buffer), UNTOUCHED);
  if Step = 'find' then
    Result := Find_Target(Handle, 0, 0, 0, 0, 0, 0, 0, 0, 0, nil)
  else if Step = 'target' then
    Result := Target(Handle, @Buffer[0])
  else if Step = 'dep0' then
    Result := DEP_REQ(Handle, 0, 0, 0, Length(HELLO), @HELLO[0])
  else if Step = 'dsl' then
    Result := DSL_REQ(Handle)
  else if Step = 'wup' then
    Result := WUP_REQ(Handle)
  else if Step = 'dep1' then
    Result := DEP_REQ(Handle, 1, 0, 0, Length(WORLD), @WORLD[0])
  else
    Result := RLS_REQ(Handle, 0, 0);
  Reason := BridgeReason;
  Extra := '';
  Reply := nil;
  if (Step = 'target') and (Result = 0) then
  begin
    SetLength(Reply, Buffer[0]);
    Move(Buffer[0], Reply[0], Buffer[0]);
    for I := Buffer[0] to High(Buffer) do
      if Buffer[I] <> UNTOUCHED then
      begin
        Extra := ' (and the buffer written past the reply)';
        Break;
      end;
  end;
end;

function Own(const Word: string; var Passed: Boolean): Boolean;
var
  Operations: TNfcinitOperations;
begin
  Result := Word = 'refusals';
  if not Result then
    Exit;
  { The declarations, as the function types of the unit: each assignment
    compiles only when the two agree. }
  Operations.Find_Target := Find_Target;
  Operations.DEP_REQ := DEP_REQ;
  Operations.RLS_REQ := RLS_REQ;
  Operations.DSL_REQ := DSL_REQ;
  Operations.WUP_REQ := WUP_REQ;
  Operations.Target := Target;
{$IFDEF CPU64}
  Operations.Bridge_Error := Nfcinit_Bridge_Error;
{$ENDIF}
  CheckRefusals(Operations, BridgeReason);
  Passed := (Finish = 0) and Passed;
end;

begin
  CheckedFile := {$I %FILE%};
  ExitCode := RunWords(Call, Own);
end.
