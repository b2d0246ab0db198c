{ What the Pascal test hosts share: the session's steps, printed as the C
  hosts of the bridge's tests print them (tests/bridge/session_steps.h), and
  Wine-style checks.

  Each word of a host's command line is a step:
    find target dep0 dsl wup dep1 rls   one call each, of the session's
                                        seven, with handle 0 (or the
                                        handle after ':', as in dsl:14)
    session                             the seven, stopping at the first
                                        that does not return 0
  For each call one line: "DSL_REQ: 0", "Target: 0 (11 00 ...)" with the
  reply, "DSL_REQ: -1 (reason)" with the bridge's reason ('' in a 32-bit
  host, or when the call reached nfcinit.dll), and after it whatever the
  host adds.  Other words are the host's own.

  CheckRefusals runs the library's refusals through the six functions as
  the DLL exports them, against the simulated module just started: data
  longer than the frame holds and a null buffer where the library needs
  one give -1 (the library's own, with no reason of the bridge's), and data
  at its limits goes through.

  Ok(Condition, Line, Text) counts a check and prints "file:line: Test
  failed: Text" when Condition is false; Line is Free Pascal's %LINE% of
  the check, or of the table row it checks.  Finish prints the closing
  "N passed, N failed". }
unit HostSteps;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

uses
  SysUtils, Nfcinit;

const
  SESSION_STEP_COUNT = 7;
  { Handed to a step's call, and by it to the operation. }
  HELLO: array[0..4] of Byte = ($68, $65, $6C, $6C, $6F);
  WORLD: array[0..4] of Byte = ($77, $6F, $72, $6C, $64);

type
  { One call of the session: Step is its word ('find', 'dep0', ...).  Sets
    Reply for Target on status 0, Reason to the bridge's reason, and Extra
    to what the host adds at the end of the line. }
  TStepCall = function(const Step: string; Handle: Integer; out Reply: TBytes;
    out Reason, Extra: string): Integer;
  { A word that is not a step: the host's own; false when it knows none. }
  TOwnWord = function(const Word: string; var Passed: Boolean): Boolean;

{ Runs the words of the command line; the exit code: 0 when every call
  returned 0 and every own word passed, 1 otherwise, 2 for a word no one
  knows. }
function RunWords(Call: TStepCall; Own: TOwnWord): Integer;

{ "11 00 a1": Bytes in lower-case hexadecimal. }
function HexBytes(const Bytes: array of Byte): string;

var
  { The host's source file, as its failures name it. }
  CheckedFile: string;

function Ok(Condition: Boolean; const Line, Text: string): Boolean;
function Finish: Integer;

{ BridgeReason: the bridge's reason of the last call ('' in a 32-bit host). }
type
  TBridgeReason = function: string;
procedure CheckRefusals(const Operations: TNfcinitOperations; BridgeReason: TBridgeReason);

implementation

const
  STEP_WORDS: array[0..SESSION_STEP_COUNT - 1] of string =
    ('find', 'target', 'dep0', 'dsl', 'wup', 'dep1', 'rls');
  STEP_OPERATIONS: array[0..SESSION_STEP_COUNT - 1] of string =
    ('Find_Target', 'Target', 'DEP_REQ', 'DSL_REQ', 'WUP_REQ', 'DEP_REQ', 'RLS_REQ');

var
  PassedChecks, FailedChecks: Integer;

function HexBytes(const Bytes: array of Byte): string;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to High(Bytes) do
  begin
    if I > 0 then
      Result := Result + ' ';
    Result := Result + LowerCase(IntToHex(Bytes[I], 2));
  end;
end;

{ One call and its line; its result. }
function RunStep(Index, Handle: Integer; Call: TStepCall): Integer;
var
  Reply: TBytes;
  Reason, Extra, Line: string;
begin
  Reason := '';
  Extra := '';
  Result := Call(STEP_WORDS[Index], Handle, Reply, Reason, Extra);
  Line := STEP_OPERATIONS[Index] + ': ' + IntToStr(Result);
  if Result = -1 then
    Line := Line + ' (' + Reason + ')'
  else if Reason <> '' then
    Line := Line + ' (but a bridge reason: ' + Reason + ')';
  if (STEP_WORDS[Index] = 'target') and (Result = 0) then
    Line := Line + ' (' + HexBytes(Reply) + ')';
  WriteLn(Line + Extra);
end;

{ 'dsl:14' -> the index of dsl, handle 14; -1 when the word is no step. }
function FindStep(const Word: string; out Handle: Integer): Integer;
var
  Name: string;
  Colon, I: Integer;
begin
  Handle := 0;
  Name := Word;
  Colon := Pos(':', Word);
  if Colon > 0 then
  begin
    Name := Copy(Word, 1, Colon - 1);
    Handle := StrToIntDef(Copy(Word, Colon + 1, MaxInt), 0);
  end;
  for I := 0 to SESSION_STEP_COUNT - 1 do
    if STEP_WORDS[I] = Name then
      Exit(I);
  Result := -1;
end;

function RunWords(Call: TStepCall; Own: TOwnWord): Integer;
var
  I, Step, Handle: Integer;
  Passed: Boolean;
begin
  Passed := True;
  for I := 1 to ParamCount do
  begin
    Step := FindStep(ParamStr(I), Handle);
    if ParamStr(I) = 'session' then
    begin
      for Step := 0 to SESSION_STEP_COUNT - 1 do
        if RunStep(Step, 0, Call) <> 0 then
        begin
          Passed := False;
          Break;
        end;
    end
    else if Step >= 0 then
      Passed := (RunStep(Step, Handle, Call) = 0) and Passed
    else if not Own(ParamStr(I), Passed) then
    begin
      WriteLn('no such step: ', ParamStr(I));
      Exit(2);
    end;
  end;
  if Passed then
    Result := 0
  else
    Result := 1;
end;

function Ok(Condition: Boolean; const Line, Text: string): Boolean;
begin
  Result := Condition;
  if Condition then
    Inc(PassedChecks)
  else
  begin
    Inc(FailedChecks);
    WriteLn(CheckedFile, ':', Line, ': Test failed: ', Text);
  end;
end;

function Finish: Integer;
begin
  WriteLn(PassedChecks, ' passed, ', FailedChecks, ' failed');
  if (FailedChecks = 0) and (PassedChecks > 0) then
    Result := 0
  else
    Result := 1;
end;

type
  TRefusal = record
    Line: string;
    What: string;
    Operation: Integer;  { 0: Find_Target, 1: DEP_REQ, 2: Target }
    Count: Byte;
    WithData: Boolean;
    Expected: Integer;
  end;

const
  { In this order: a target is found only by the first call that gets
    through, and DEP_REQ needs one. }
  REFUSALS: array[0..8] of TRefusal = (
    (Line: {$I %LINE%}; What: 'Find_Target, a byte more than the frame holds'; Operation: 0;
     Count: NFCINIT_FIND_TARGET_MAX_DATA + 1; WithData: True; Expected: NFCINIT_FAILED),
    (Line: {$I %LINE%}; What: 'Find_Target, data nil with a count'; Operation: 0; Count: 1;
     WithData: False; Expected: NFCINIT_FAILED),
    (Line: {$I %LINE%}; What: 'Find_Target, as much data as the frame holds'; Operation: 0;
     Count: NFCINIT_FIND_TARGET_MAX_DATA; WithData: True; Expected: 0),
    (Line: {$I %LINE%}; What: 'DEP_REQ, a byte more than the frame holds'; Operation: 1;
     Count: NFCINIT_DEP_MAX_DATA + 1; WithData: True; Expected: NFCINIT_FAILED),
    (Line: {$I %LINE%}; What: 'DEP_REQ, data nil with a count'; Operation: 1; Count: 3;
     WithData: False; Expected: NFCINIT_FAILED),
    (Line: {$I %LINE%}; What: 'DEP_REQ, as much data as the frame holds'; Operation: 1;
     Count: NFCINIT_DEP_MAX_DATA; WithData: True; Expected: 0),
    (Line: {$I %LINE%}; What: 'DEP_REQ, data nil with a count of 0'; Operation: 1; Count: 0;
     WithData: False; Expected: 0),
    (Line: {$I %LINE%}; What: 'Target, reply nil'; Operation: 2; Count: 0; WithData: False;
     Expected: NFCINIT_FAILED),
    (Line: {$I %LINE%}; What: 'Target, with room for the reply'; Operation: 2; Count: 0;
     WithData: True; Expected: 0));

procedure CheckRefusals(const Operations: TNfcinitOperations; BridgeReason: TBridgeReason);
var
  Data: array[0..255] of Byte;
  Buffer: PByte;
  I, Status: Integer;
  Reason: string;
begin
  for I := 0 to High(Data) do
    Data[I] := I;
  for I := 0 to High(REFUSALS) do
    with REFUSALS[I] do
    begin
      Buffer := nil;
      if WithData then
        Buffer := @Data[0];
      case Operation of
        0: Status := Operations.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, Count, Buffer);
        1: Status := Operations.DEP_REQ(0, 0, 0, 0, Count, Buffer);
      else
        Status := Operations.Target(0, Buffer);
      end;
      Reason := BridgeReason;
      Ok(Status = Expected, Line, What + ': ' + IntToStr(Status) + ', not ' + IntToStr(Expected));
      Ok(Reason = '', Line, What + ': the bridge gave a reason: ' + Reason);
    end;
end;

end.
