{ A host that reaches nfcinit.dll (nfcinit64.dll in a 64-bit build) only
  through TNfcinit, which loads it at run time: it imports nothing of it.
  It loads the DLL from beside it.  Its words: the session's steps through TNfcinit's methods (HostSteps), each
  -1 line ending in " raised <class>: <message>"; and
    cases            TNfcinit against the simulated module just started
    refusals         HostSteps.CheckRefusals through TNfcinit.Operations
    loads=FOLDER     TNfcinit.Create of each unusable DLL below FOLDER, and
                     of one whose module answers nothing
    antennas=FOLDER  TNfcinit.Create with each unusable ANTINTERFACE.DLL
                     below FOLDER, and with FOLDER\module\ANTINTERFACE.DLL
  Each of these ends with "N passed, N failed". }
program LoadedHost;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$APPTYPE CONSOLE}

uses
  Windows, SysUtils, Nfcinit, HostSteps;

var
  Loaded: TNfcinit;

{ The library, loaded at the first word that needs it; halts with 3 when
  it cannot be. }
function Nfc: TNfcinit;
begin
  if Loaded = nil then
    try
      Loaded := TNfcinit.Create;
    except
      on E: ENfcinitLoadError do
      begin
        WriteLn(E.ClassName, ': ', E.Message);
        Halt(3);
      end;
    end;
  Result := Loaded;
end;

function Call(const Step: string; Handle: Integer; out Reply: TBytes;
  out Reason, Extra: string): Integer;
var
  Lib: TNfcinit;
begin
  Lib := Nfc;
  Reason := '';
  Extra := '';
  Reply := nil;
  try
    if Step = 'find' then
      Result := Lib.FindTarget(0, 0, 0, 0, 0, 0, 0, 0)
    else if Step = 'target' then
      Result := Lib.Target(Reply)
    else if Step = 'dep0' then
      Result := Lib.DepReq(0, 0, 0, HELLO)
    else if Step = 'dsl' then
      Result := Lib.DslReq
    else if Step = 'wup' then
      Result := Lib.WupReq
    else if Step = 'dep1' then
      Result := Lib.DepReq(1, 0, 0, WORLD)
    else
      Result := Lib.RlsReq(0, 0);
  except
    on E: ENfcinitTransferFailed do
    begin
      Result := NFCINIT_FAILED;
      Reason := E.Reason;
      Extra := ' raised ' + E.ClassName + ': ' + E.Message;
    end;
  end;
end;

function BridgeReason: string;
begin
{$IFDEF CPU64}
  Result := string(UTF8ToString(Nfc.Operations.Bridge_Error()));
{$ELSE}
  Result := '';
{$ENDIF}
end;

function Bytes(Count: Integer; First: Byte): TBytes;
var
  I: Integer;
begin
  Result := nil;
  SetLength(Result, Count);
  for I := 0 to Count - 1 do
    Result[I] := Byte(First + I);
end;

function Same(const A, B: TBytes): Boolean;
begin
  Result := (Length(A) = Length(B)) and ((Length(A) = 0) or CompareMem(@A[0], @B[0], Length(A)));
end;

{ What the call raised: 'EClass: message', or 'nothing'. }
type
  TRaising = procedure;

function Raised(Call: TRaising): string;
begin
  Result := 'nothing';
  try
    Call;
  except
    on E: Exception do
      Result := E.ClassName + ': ' + E.Message;
  end;
end;

procedure FindTooMuch;
begin
  Nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0, Bytes(NFCINIT_FIND_TARGET_MAX_DATA + 1, 0));
end;

procedure DepTooMuch;
begin
  Nfc.DepReq(0, 0, 0, Bytes(NFCINIT_DEP_MAX_DATA + 1, 0));
end;

{ TNfcinit's own part, in the order of a session: statuses come back as
  values, data over the limit is refused before the call, data at the limit
  and no data at all go through, and Target's reply is whole. }
procedure CheckCases;
var
  Reply, Expected, Data: TBytes;
  Status: Integer;
  Fixed: array[0..2] of Byte;
begin
  Status := Nfc.Target(Reply);
  Ok((Status > 0) and (Reply = nil), {$I %LINE%},
    'Target before a target was found: ' + IntToStr(Status) + ', ' + IntToStr(Length(Reply)) +
    ' bytes of reply');
  Status := Nfc.DslReq;
  Ok(Status > 0, {$I %LINE%}, 'DSL_REQ before a target was found: ' + IntToStr(Status));
  Ok(Raised(FindTooMuch) = 'EArgumentOutOfRangeException: Find_Target: 205 data bytes do not ' +
    'fit the frame; give at most 204', {$I %LINE%}, 'Find_Target, 205 bytes: ' +
    Raised(FindTooMuch));

  Data := Bytes(NFCINIT_FIND_TARGET_MAX_DATA, $10);
  Status := Nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0, Data);
  Ok(Status = 0, {$I %LINE%}, 'Find_Target, 204 bytes: ' + IntToStr(Status));
  { The module reports the data that found the target: 17 bytes and those. }
  Status := Nfc.Target(Reply);
  Expected := Bytes(17 + Length(Data), 0);
  Move(PAnsiChar(#221#0#0#0#1#4#$a1#$b2#$c3#$d4#0#0#0#0#0#0#204)^, Expected[0], 17);
  Move(Data[0], Expected[17], Length(Data));
  Ok((Status = 0) and Same(Reply, Expected), {$I %LINE%}, 'Target after 204 bytes: ' +
    IntToStr(Status) + ' (' + HexBytes(Reply) + ')');

  Ok(Raised(DepTooMuch) = 'EArgumentOutOfRangeException: DEP_REQ: 209 data bytes do not ' +
    'fit the frame; give at most 208', {$I %LINE%}, 'DEP_REQ, 209 bytes: ' + Raised(DepTooMuch));
  Status := Nfc.DepReq(0, 0, 0, Bytes(NFCINIT_DEP_MAX_DATA, 0));
  Ok(Status = 0, {$I %LINE%}, 'DEP_REQ, 208 bytes: ' + IntToStr(Status));
  Status := Nfc.DepReq(0, 0, 0);
  Ok(Status = 0, {$I %LINE%}, 'DEP_REQ without data: ' + IntToStr(Status));
  Data := nil;
  Status := Nfc.DepReq(1, 0, 0, Data);
  Ok(Status = 0, {$I %LINE%}, 'DEP_REQ, an empty TBytes: ' + IntToStr(Status));
  Fixed[0] := 1;
  Fixed[1] := 2;
  Fixed[2] := 3;
  Status := Nfc.DepReq(0, 0, 0, Fixed);
  Ok(Status = 0, {$I %LINE%}, 'DEP_REQ, a static array: ' + IntToStr(Status));
  Status := Nfc.DepReq(0, 0, 0, [$68, $69]);
  Ok(Status = 0, {$I %LINE%}, 'DEP_REQ, an open array constructor: ' + IntToStr(Status));

  Status := Nfc.RlsReq(0, 0);
  Ok(Status = 0, {$I %LINE%}, 'RLS_REQ: ' + IntToStr(Status));
  Status := Nfc.Target(Reply);
  Ok((Status > 0) and (Reply = nil), {$I %LINE%},
    'Target after the release: ' + IntToStr(Status) + ', ' + IntToStr(Length(Reply)) +
    ' bytes of reply');

  Ok(SameText(Nfc.Path, ExpandFileName(NFCINIT_DLL)), {$I %LINE%},
    'Path is ' + Nfc.Path + ', not ' + ExpandFileName(NFCINIT_DLL));
  Ok((Nfc.Handle = 0) and (Nfc.AntennaPath = ''), {$I %LINE%}, 'Handle ' + IntToStr(Nfc.Handle) +
    ', AntennaPath ' + Nfc.AntennaPath);
end;

{ The message of TNfcinit.Create's ENfcinitLoadError, or what else it did;
  frees what it made. }
function LoadMessage(const Dll, Antenna: string): string;
begin
  try
    TNfcinit.Create(Dll, 0, Antenna).Free;
    Result := 'loaded';
  except
    on E: ENfcinitLoadError do
      Result := E.Message;
    on E: Exception do
      Result := E.ClassName + ': ' + E.Message;
  end;
end;

{ Whether a module of that name is loaded in the process; what stayed. }
function Leftovers: string;
begin
  Result := '';
  if GetModuleHandle('nfcinit.dll') <> 0 then
    Result := Result + ' nfcinit.dll';
  if GetModuleHandle('nfcinit64.dll') <> 0 then
    Result := Result + ' nfcinit64.dll';
  if GetModuleHandle('ANTINTERFACE.DLL') <> 0 then
    Result := Result + ' ANTINTERFACE.DLL';
end;

{ Text against Pattern, whose one '*' (if any) stands for any text. }
function Matches(const Text, Pattern: string): Boolean;
var
  Star: Integer;
begin
  Star := Pos('*', Pattern);
  if Star = 0 then
    Exit(Text = Pattern);
  Result := (Length(Text) >= Length(Pattern) - 1) and
    (Copy(Text, 1, Star - 1) = Copy(Pattern, 1, Star - 1)) and
    (Copy(Text, Length(Text) - (Length(Pattern) - Star) + 1, MaxInt) =
     Copy(Pattern, Star + 1, MaxInt));
end;

function ModulePath(Module: HMODULE): string;
var
  Buffer: array[0..1023] of Char;
begin
  SetString(Result, Buffer, GetModuleFileName(Module, Buffer, High(Buffer)));
end;

type
  { Path below the folder, and the message: '@' stands for the full path of
    Path's own folder, '*' for any text. }
  TLoadCase = record
    Line: string;
    Path: string;
    Expected: string;
  end;

const
  EXE = 'pascal_loaded.exe';
{$IFDEF CPU64}
  LOAD_CASES: array[0..4] of TLoadCase = (
    (Line: {$I %LINE%}; Path: 'lonely\nfcinit64.dll';
     Expected: '%\nfcinit64.dll does not exist; give the path of nfcinit64.dll'),
    (Line: {$I %LINE%}; Path: 'folder\nfcinit64.dll';
     Expected: '%\nfcinit64.dll is a folder, not a DLL; give the path of nfcinit64.dll itself'),
    (Line: {$I %LINE%}; Path: 'x86\nfcinit64.dll';
     Expected: '%\nfcinit64.dll is a 32-bit (x86) DLL, but ' + EXE + ' is 64-bit; use the ' +
       '64-bit nfcinit64.dll'),
    (Line: {$I %LINE%}; Path: 'text\nfcinit64.dll';
     Expected: '%\nfcinit64.dll is not a DLL at all; use the 64-bit nfcinit64.dll'),
    (Line: {$I %LINE%}; Path: 'no-exports\nfcinit64.dll';
     Expected: '%\nfcinit64.dll has no export ' + NFCINIT_FIND_TARGET_EXPORT + ': it is not ' +
       'nfcinit64.dll, or not one with all six operations'));
{$ELSE}
  NOT_IMPORTED = ' does not export Ant_Send and Ant_Recv as nfcinit.dll imports them (' +
    NFCINIT_ANT_SEND_IMPORT + ', ' + NFCINIT_ANT_RECV_IMPORT + '); it is not the antenna ' +
    'interface nfcinit.dll needs';
  LOAD_CASES: array[0..12] of TLoadCase = (
    (Line: {$I %LINE%}; Path: 'lonely\nfcinit.dll';
     Expected: '%\nfcinit.dll does not exist; give the path of nfcinit.dll'),
    (Line: {$I %LINE%}; Path: 'folder\nfcinit.dll';
     Expected: '%\nfcinit.dll is a folder, not a DLL; give the path of nfcinit.dll itself'),
    (Line: {$I %LINE%}; Path: 'text\nfcinit.dll';
     Expected: '%\nfcinit.dll is not a DLL at all; use the 32-bit nfcinit.dll'),
    (Line: {$I %LINE%}; Path: 'program\nfcinit.dll';
     Expected: '%\nfcinit.dll is a program, not a DLL; use the 32-bit nfcinit.dll'),
    (Line: {$I %LINE%}; Path: 'x64-nfcinit\nfcinit.dll';
     Expected: '%\nfcinit.dll is a 64-bit (x64) DLL, but ' + EXE + ' is 32-bit; use the 32-bit ' +
       'nfcinit.dll'),
    (Line: {$I %LINE%}; Path: 'simulator-as-nfcinit\nfcinit.dll';
     Expected: '%\nfcinit.dll has no export ' + NFCINIT_FIND_TARGET_EXPORT + ': it is not ' +
       'nfcinit.dll, or not one with all six operations'),
    (Line: {$I %LINE%}; Path: 'no-target\nfcinit.dll';
     Expected: '%\nfcinit.dll has no export ' + NFCINIT_TARGET_EXPORT + ': it is not ' +
       'nfcinit.dll, or not one with all six operations'),
    (Line: {$I %LINE%}; Path: 'swapped-ordinals\nfcinit.dll';
     Expected: '%\nfcinit.dll: ' + NFCINIT_DSL_REQ_EXPORT + ' and ordinal 4 lead to different ' +
       'functions: it is not nfcinit.dll'),
    (Line: {$I %LINE%}; Path: 'refusing\nfcinit.dll';
     Expected: 'cannot load %\nfcinit.dll: * (error 1114)'),
    (Line: {$I %LINE%}; Path: 'no-antenna\nfcinit.dll';
     Expected: '%\nfcinit.dll needs ANTINTERFACE.DLL, which was not found beside it, beside ' +
       EXE + ' or on PATH; install the antenna interface that comes with the module'),
    (Line: {$I %LINE%}; Path: 'x64-antenna\nfcinit.dll';
     Expected: '%\nfcinit.dll needs ANTINTERFACE.DLL, and %\ANTINTERFACE.DLL is a 64-bit (x64) ' +
       'DLL; use the 32-bit ANTINTERFACE.DLL'),
    (Line: {$I %LINE%}; Path: 'text-antenna\nfcinit.dll';
     Expected: '%\nfcinit.dll needs ANTINTERFACE.DLL, and %\ANTINTERFACE.DLL is not a DLL at ' +
       'all; use the 32-bit ANTINTERFACE.DLL'),
    (Line: {$I %LINE%}; Path: 'c-named-antenna\nfcinit.dll';
     Expected: '%\ANTINTERFACE.DLL' + NOT_IMPORTED));
{$ENDIF}

procedure SilentDsl;
begin
  Nfc.DslReq;
end;

{ Each DLL below Folder that cannot be used: one line naming it, and
  nothing stays loaded.  Then one that loads, but whose module answers
  nothing, and (64-bit) one without its helper. }
procedure CheckLoads(const Folder: string);
var
  I: Integer;
  Full, Message: string;
begin
  for I := 0 to High(LOAD_CASES) do
    with LOAD_CASES[I] do
    begin
      Full := ExcludeTrailingPathDelimiter(ExtractFilePath(ExpandFileName(Folder + '\' + Path)));
      Message := LoadMessage(Folder + '\' + Path, '');
      Ok(Matches(Message, StringReplace(Expected, '%', Full, [rfReplaceAll])), Line,
        Path + ': ' + Message);
      Ok(Leftovers = '', Line, Path + ': loaded after the failure:' + Leftovers);
    end;
  Message := LoadMessage('', '');
  Ok(Message = NFCINIT_DLL + ' was not found beside ' + EXE + ', in the system folders or on ' +
    'PATH; put it beside ' + EXE {$IFDEF CPU64} + ', with nfcinit-bridge32.exe and nfcinit.dll'
    {$ENDIF}, {$I %LINE%}, 'no ' + NFCINIT_DLL + ' anywhere: ' + Message);

  Loaded := TNfcinit.Create(Folder + '\silent-antenna\' + NFCINIT_DLL);
  Message := Raised(SilentDsl);
  Ok(Message = 'ENfcinitTransferFailed: DSL_REQ: failed transfer (-1): ' +
    NFCINIT_FAILURE_REASON, {$I %LINE%}, 'a module that answers nothing: ' + Message);
  FreeAndNil(Loaded);
  Ok(Leftovers = '', {$I %LINE%}, 'loaded after Free:' + Leftovers);
{$IFDEF CPU64}
  Loaded := TNfcinit.Create(Folder + '\no-helper\nfcinit64.dll');
  Message := Raised(SilentDsl);
  Full := ExpandFileName(Folder + '\no-helper\nfcinit-bridge32.exe');
  Ok(Message = 'ENfcinitTransferFailed: DSL_REQ: failed transfer (-1): nfcinit-bridge32.exe was ' +
    'not found beside nfcinit64.dll: ' + Full, {$I %LINE%}, 'no helper: ' + Message);
  FreeAndNil(Loaded);
{$ENDIF}
end;

type
  TAntennaCase = record
    Line: string;
    Path: string;
    After: string;
  end;

const
  NAMED = ' (named by NFCINIT_ANTENNA) ';
  USE = '; use the 32-bit ANTINTERFACE.DLL';
  ANTENNA_CASES: array[0..5] of TAntennaCase = (
    (Line: {$I %LINE%}; Path: 'missing\ANTINTERFACE.DLL';
     After: NAMED + 'was not found; give the full path of the module''s own ANTINTERFACE.DLL'),
    (Line: {$I %LINE%}; Path: 'folder\ANTINTERFACE.DLL'; After: NAMED + 'is a folder, not a DLL' + USE),
    (Line: {$I %LINE%}; Path: 'other-name\OTHER.DLL';
     After: NAMED + 'is not called ANTINTERFACE.DLL, the name nfcinit.dll imports; name the ' +
       'module''s own ANTINTERFACE.DLL'),
    (Line: {$I %LINE%}; Path: 'x64\ANTINTERFACE.DLL'; After: NAMED + 'is a 64-bit (x64) DLL' + USE),
    (Line: {$I %LINE%}; Path: 'text\ANTINTERFACE.DLL'; After: NAMED + 'is not a DLL at all' + USE),
    (Line: {$I %LINE%}; Path: 'program\ANTINTERFACE.DLL';
     After: NAMED + 'is a program, not a DLL' + USE));

{ The module's ANTINTERFACE.DLL named by its path: each one that cannot be
  used in one line, whether given or in NFCINIT_ANTENNA, and nothing stays
  loaded; the one that can is the module the calls reach (through the
  helper, which inherits NFCINIT_ANTENNA, in a 64-bit host), and in a
  32-bit host what nfcinit.dll binds to.  This host's folder has none of
  its own. }
procedure CheckAntennas(const Folder: string);
var
  I: Integer;
  Full, Message: string;
begin
  for I := 0 to High(ANTENNA_CASES) do
    with ANTENNA_CASES[I] do
    begin
      Full := ExpandFileName(Folder + '\' + Path);
      Message := LoadMessage('', Folder + '\' + Path);
      Ok(Message = Full + After, Line, Path + ': ' + Message);
      Ok(Leftovers = '', Line, Path + ': loaded after the failure:' + Leftovers);
    end;
  Full := ExpandFileName(Folder + '\missing\ANTINTERFACE.DLL');
  SetEnvironmentVariable(NFCINIT_ANTENNA_VARIABLE, PChar(Folder + '\missing\ANTINTERFACE.DLL'));
  Message := LoadMessage('', '');
  Ok(Message = Full + ANTENNA_CASES[0].After, {$I %LINE%}, 'NFCINIT_ANTENNA missing: ' + Message);

  Full := ExpandFileName(Folder + '\module\ANTINTERFACE.DLL');
  SetEnvironmentVariable(NFCINIT_ANTENNA_VARIABLE, nil);
  Loaded := TNfcinit.Create('', 0, Folder + '\module\ANTINTERFACE.DLL');
  Ok(Loaded.AntennaPath = Full, {$I %LINE%}, 'AntennaPath: ' + Loaded.AntennaPath);
  Ok(GetEnvironmentVariable(NFCINIT_ANTENNA_VARIABLE) = Full, {$I %LINE%},
    'NFCINIT_ANTENNA after the load: ' + GetEnvironmentVariable(NFCINIT_ANTENNA_VARIABLE));
{$IFNDEF CPU64}
  Message := ModulePath(GetModuleHandle('ANTINTERFACE.DLL'));
  Ok(SameText(Message, Full), {$I %LINE%}, 'nfcinit.dll bound to ' + Message);
{$ENDIF}
  { The simulated module, with no target found yet. }
  I := Loaded.DslReq;
  Ok(I = $22, {$I %LINE%}, 'DSL_REQ through it: ' + IntToStr(I));
  FreeAndNil(Loaded);
  Ok(Leftovers = '', {$I %LINE%}, 'loaded after Free:' + Leftovers);
  { Named by the variable alone, as the last load left it. }
  Loaded := TNfcinit.Create;
  Ok(Loaded.AntennaPath = Full, {$I %LINE%}, 'AntennaPath from NFCINIT_ANTENNA: ' +
    Loaded.AntennaPath);
  I := Loaded.DslReq;
  Ok(I = $22, {$I %LINE%}, 'DSL_REQ through NFCINIT_ANTENNA''s: ' + IntToStr(I));
  FreeAndNil(Loaded);
end;

function Own(const Word: string; var Passed: Boolean): Boolean;
var
  Value: string;
begin
  Result := True;
  Value := Copy(Word, Pos('=', Word) + 1, MaxInt);
  if Word = 'cases' then
    CheckCases
  else if Word = 'refusals' then
    CheckRefusals(Nfc.Operations, BridgeReason)
  else if Pos('loads=', Word) = 1 then
    CheckLoads(Value)
  else if Pos('antennas=', Word) = 1 then
    CheckAntennas(Value)
  else
    Exit(False);
  Passed := (Finish = 0) and Passed;
end;

begin
  CheckedFile := {$I %FILE%};
  ExitCode := RunWords(Call, Own);
  Loaded.Free;
end.
