{ Nfcinit.pas: nfcinit.dll for Delphi and Free Pascal (Lazarus) hosts.

  nfcinit.dll drives an NFC initiator module through the module's own
  ANTINTERFACE.DLL.  Each of its six operations sends one command frame and
  returns -1 (the call was refused, or a transfer failed), 0 (success) or
  the module's own status 1 to 255.  A 64-bit program uses nfcinit64.dll,
  which runs the same operations in nfcinit.dll through its 32-bit helper
  nfcinit-bridge32.exe; the three files stand side by side (docs/bridge.md).
  This unit picks the DLL by the program's bitness.

  Two ways in:

  - The operations as nfcinit.h declares them: stdcall functions of
    nfcinit.dll (or nfcinit64.dll) under their exported names, which Windows
    binds when the program starts, so the DLL must be beside the exe (or on
    PATH).  In a 64-bit program Nfcinit_Bridge_Error says why an operation
    that returned -1 did not reach nfcinit.dll ('' when it did).

        Status := Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nil);

  - TNfcinit, which loads the DLL when it is created, from beside the exe
    or from a path the program chooses, and optionally the module's own
    ANTINTERFACE.DLL from a path of its own (see TNfcinit.Create).  It binds
    each operation by its ordinal and checks that its exported name leads to
    the same function.  Each method returns the module's status; -1 raises
    ENfcinitTransferFailed, with the bridge's reason in a 64-bit program.

        Nfc := TNfcinit.Create;              // or TNfcinit.Create('C:\app\nfcinit.dll')
        try
          if Nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0) = 0 then
            Status := Nfc.Target(Reply);       // Reply: TBytes, the whole reply
          Status := Nfc.DepReq(0, 0, 0, [$68, $69]);
        finally
          Nfc.Free;
        end;

  A program that uses only TNfcinit does not import nfcinit.dll at all: it
  starts without it, and TNfcinit.Create says what is missing.

  Compilers: tried with Free Pascal 3.2.2 in its Delphi mode (which this
  unit sets) for i386-win32 and x86_64-win64, run under Wine.  Written for
  Delphi XE2 and later, its 32-bit and 64-bit Windows compilers, but not
  tried with Delphi.

  The library holds one transmit and one reply area for the whole process:
  calls must not overlap (one that does returns -1 at once). }
unit Nfcinit;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$IFDEF WIN64}{$DEFINE NFCINIT_64}{$ENDIF}
{$IFDEF CPU64}{$DEFINE NFCINIT_64}{$ENDIF}

interface

uses
  Windows, SysUtils;

const
  { The DLL of this program's bitness. }
{$IFDEF NFCINIT_64}
  NFCINIT_DLL = 'nfcinit64.dll';
{$ELSE}
  NFCINIT_DLL = 'nfcinit.dll';
{$ENDIF}

  NFCINIT_FAILED = -1;
  { Largest data blocks that fit the transmit area, and the room Target's
    reply buffer must have. }
  { generated:begin limits-pascal (from facts/operations.toml; docs/testing.md) }
  NFCINIT_FIND_TARGET_MAX_DATA = 204;
  NFCINIT_DEP_MAX_DATA = 208;
  NFCINIT_REPLY_SIZE = 255;
  { generated:end limits-pascal }

  { The environment variable that names the module's own ANTINTERFACE.DLL
    by its full path (TNfcinit.Create), written from include/nfcinit_loader.h. }
  { generated:begin antenna-variable-pascal }
  NFCINIT_ANTENNA_VARIABLE = 'NFCINIT_ANTENNA';
  { generated:end antenna-variable-pascal }

  { The exported names and their ordinals, and below the operations'
    declarations, written from facts/operations.toml (docs/testing.md says
    how), never by hand.  Neither a name nor an ordinal ever changes. }
{$IFDEF NFCINIT_64}
  { generated:begin x64-exports-pascal }
  NFCINIT_FIND_TARGET_EXPORT = '?Find_Target@@YAHHEEEEEEEEEPEAE@Z';
  NFCINIT_FIND_TARGET_ORDINAL = 1;
  NFCINIT_DEP_REQ_EXPORT = '?DEP_REQ@@YAHHEEEEPEAE@Z';
  NFCINIT_DEP_REQ_ORDINAL = 2;
  NFCINIT_RLS_REQ_EXPORT = '?RLS_REQ@@YAHHEE@Z';
  NFCINIT_RLS_REQ_ORDINAL = 3;
  NFCINIT_DSL_REQ_EXPORT = '?DSL_REQ@@YAHH@Z';
  NFCINIT_DSL_REQ_ORDINAL = 4;
  NFCINIT_WUP_REQ_EXPORT = '?WUP_REQ@@YAHH@Z';
  NFCINIT_WUP_REQ_ORDINAL = 5;
  NFCINIT_TARGET_EXPORT = '?Target@@YAHHPEAE@Z';
  NFCINIT_TARGET_ORDINAL = 6;
  NFCINIT_BRIDGE_ERROR_EXPORT = 'Nfcinit_Bridge_Error';
  NFCINIT_BRIDGE_ERROR_ORDINAL = 7;
  { generated:end x64-exports-pascal }
{$ELSE}
  { generated:begin exports-pascal }
  NFCINIT_FIND_TARGET_EXPORT = '?Find_Target@@YGHHEEEEEEEEEPAE@Z';
  NFCINIT_FIND_TARGET_ORDINAL = 1;
  NFCINIT_DEP_REQ_EXPORT = '?DEP_REQ@@YGHHEEEEPAE@Z';
  NFCINIT_DEP_REQ_ORDINAL = 2;
  NFCINIT_RLS_REQ_EXPORT = '?RLS_REQ@@YGHHEE@Z';
  NFCINIT_RLS_REQ_ORDINAL = 3;
  NFCINIT_DSL_REQ_EXPORT = '?DSL_REQ@@YGHH@Z';
  NFCINIT_DSL_REQ_ORDINAL = 4;
  NFCINIT_WUP_REQ_EXPORT = '?WUP_REQ@@YGHH@Z';
  NFCINIT_WUP_REQ_ORDINAL = 5;
  NFCINIT_TARGET_EXPORT = '?Target@@YGHHPAE@Z';
  NFCINIT_TARGET_ORDINAL = 6;
  NFCINIT_ANT_SEND_IMPORT = '?Ant_Send@@YGHHIPAEH@Z';
  NFCINIT_ANT_RECV_IMPORT = '?Ant_Recv@@YGHHIPAEH@Z';
  { generated:end exports-pascal }
{$ENDIF}

{ The operations, as nfcinit.h declares them.  Data holds Count bytes (at
  most NFCINIT_FIND_TARGET_MAX_DATA or NFCINIT_DEP_MAX_DATA; nil with a
  Count of 0).  On status 0 Target copies the whole reply (length byte,
  byte 1, status, data: as many bytes as its length byte says) to Reply,
  which must have room for NFCINIT_REPLY_SIZE bytes. }
{ generated:begin functions-pascal (from facts/operations.toml; docs/testing.md) }
function Find_Target(Handle: Integer; P1, P2, P3, P4, P5, P6, P7, P8, Count: Byte;
  Data: PByte): Integer; stdcall;
  external NFCINIT_DLL name NFCINIT_FIND_TARGET_EXPORT;
function DEP_REQ(Handle: Integer; Mode, P1, P2, Count: Byte; Data: PByte): Integer; stdcall;
  external NFCINIT_DLL name NFCINIT_DEP_REQ_EXPORT;
function RLS_REQ(Handle: Integer; P1, P2: Byte): Integer; stdcall;
  external NFCINIT_DLL name NFCINIT_RLS_REQ_EXPORT;
function DSL_REQ(Handle: Integer): Integer; stdcall;
  external NFCINIT_DLL name NFCINIT_DSL_REQ_EXPORT;
function WUP_REQ(Handle: Integer): Integer; stdcall;
  external NFCINIT_DLL name NFCINIT_WUP_REQ_EXPORT;
function Target(Handle: Integer; Reply: PByte): Integer; stdcall;
  external NFCINIT_DLL name NFCINIT_TARGET_EXPORT;
{ generated:end functions-pascal }
{$IFDEF NFCINIT_64}
{ Why this thread's last operation returned -1 without reaching nfcinit.dll,
  in one line of UTF-8; '' when it did.  Never nil; it stays until the
  thread's next call. }
function Nfcinit_Bridge_Error: PAnsiChar; cdecl;
  external NFCINIT_DLL name NFCINIT_BRIDGE_ERROR_EXPORT;
{$ENDIF}

type
  { The same operations as function types, for TNfcinit.Operations. }
  { generated:begin function-types-pascal (from facts/operations.toml; docs/testing.md) }
  TFindTargetFunction = function(Handle: Integer; P1, P2, P3, P4, P5, P6, P7, P8, Count: Byte;
    Data: PByte): Integer; stdcall;
  TDepReqFunction = function(Handle: Integer; Mode, P1, P2, Count: Byte;
    Data: PByte): Integer; stdcall;
  TRlsReqFunction = function(Handle: Integer; P1, P2: Byte): Integer; stdcall;
  TDslReqFunction = function(Handle: Integer): Integer; stdcall;
  TWupReqFunction = function(Handle: Integer): Integer; stdcall;
  TTargetFunction = function(Handle: Integer; Reply: PByte): Integer; stdcall;
  { generated:end function-types-pascal }
{$IFDEF NFCINIT_64}
  TBridgeErrorFunction = function: PAnsiChar; cdecl;
{$ENDIF}

  TNfcinitOperations = record
    { generated:begin operations-record-pascal (from facts/operations.toml; docs/testing.md) }
    Find_Target: TFindTargetFunction;
    DEP_REQ: TDepReqFunction;
    RLS_REQ: TRlsReqFunction;
    DSL_REQ: TDslReqFunction;
    WUP_REQ: TWupReqFunction;
    Target: TTargetFunction;
    { generated:end operations-record-pascal }
{$IFDEF NFCINIT_64}
    Bridge_Error: TBridgeErrorFunction;
{$ENDIF}
  end;

  { Every error of this unit about the library. }
  ENfcinitError = class(Exception);

  { An operation returned -1.  Reason: what -1 means, or in a 64-bit
    program, when the call did not reach nfcinit.dll, the bridge's own
    reason (e.g. 'nfcinit-bridge32.exe was not found beside nfcinit64.dll:
    C:\app\nfcinit-bridge32.exe'). }
  ENfcinitTransferFailed = class(ENfcinitError)
  private
    FOperation: string;
    FReason: string;
  public
    constructor Create(const AOperation, AReason: string);
    property Operation: string read FOperation;
    property Reason: string read FReason;
  end;

  { The DLL, or the ANTINTERFACE.DLL named for it, cannot be used; the
    message says which file and why, in one line. }
  ENfcinitLoadError = class(ENfcinitError);

  { nfcinit.dll (nfcinit64.dll), loaded. }
  TNfcinit = class
  private
    FModule: HMODULE;
    FAntenna: HMODULE;
    FHandle: Integer;
    FPath: string;
    FAntennaPath: string;
    FOperations: TNfcinitOperations;
    procedure LoadAntenna(const Named: string);
    procedure LoadDll(const DllPath: string);
    procedure Bind;
    function Checked(const Operation: string; Value: Integer): Integer;
  public
    { Loads the DLL: from DllPath, with the ANTINTERFACE.DLL beside it
      found first; or with DllPath '' from beside the exe, the system
      folders or PATH.  Handle goes to the antenna interface with every
      call.

      AntennaPath (or, when it is '', the environment variable
      NFCINIT_ANTENNA) names the module's own ANTINTERFACE.DLL by its full
      path (a relative one is taken from the current folder), for programs
      whose nfcinit files do not stand beside it.  Its full path is set as
      NFCINIT_ANTENNA for the process, so that the helper of a 64-bit
      program loads it too; a 32-bit program loads it before nfcinit.dll,
      whose import then binds to it.

      Raises ENfcinitLoadError when a file is missing or not what it must
      be; nothing stays loaded then. }
    constructor Create(const DllPath: string = ''; Handle: Integer = 0;
      const AntennaPath: string = '');
    destructor Destroy; override;

    { Each returns the module's status: 0 for success, else its own code 1
      to 255.  -1 raises ENfcinitTransferFailed; data longer than the frame
      holds raises EArgumentOutOfRangeException before the call. }
    function FindTarget(P1, P2, P3, P4, P5, P6, P7, P8: Byte): Integer; overload;
    function FindTarget(P1, P2, P3, P4, P5, P6, P7, P8: Byte;
      const Data: array of Byte): Integer; overload;
    { Mode 0 sends code 03, any other mode 04. }
    function DepReq(Mode, P1, P2: Byte): Integer; overload;
    function DepReq(Mode, P1, P2: Byte; const Data: array of Byte): Integer; overload;
    function RlsReq(P1, P2: Byte): Integer;
    function DslReq: Integer;
    function WupReq: Integer;
    { On status 0, Reply is the whole reply as the library copied it out
      (length byte, byte 1, status, data); on any other status, empty. }
    function Target(out Reply: TBytes): Integer;

    property Handle: Integer read FHandle;
    { The DLL loaded, and the ANTINTERFACE.DLL named for it ('' if none). }
    property Path: string read FPath;
    property AntennaPath: string read FAntennaPath;
    { The six operations (and Bridge_Error in a 64-bit program) as the DLL
      exports them, for calls the methods do not make. }
    property Operations: TNfcinitOperations read FOperations;
  end;

const
  { What -1 means when the bridge gives no reason of its own. }
  NFCINIT_FAILURE_REASON = 'the frame was not taken whole, no reply came, the reply had no ' +
    'status, or another call was still inside the library';

implementation

const
  LOAD_WITH_ALTERED_SEARCH_PATH = $00000008;
  ERROR_MOD_NOT_FOUND = 126;
  ERROR_PROC_NOT_FOUND = 127;
  ERROR_BAD_EXE_FORMAT = 193;
  ANTENNA_NAME = 'ANTINTERFACE.DLL';
  NAMED_BY = ' (named by ' + NFCINIT_ANTENNA_VARIABLE + ')';
  MACHINE_I386 = $014C;
  MACHINE_AMD64 = $8664;
{$IFDEF NFCINIT_64}
  BITS = '64-bit';
  OWN_MACHINE = MACHINE_AMD64;
  COMPANIONS = ', with nfcinit-bridge32.exe and nfcinit.dll';
{$ELSE}
  BITS = '32-bit';
  OWN_MACHINE = MACHINE_I386;
  COMPANIONS = '';
{$ENDIF}

constructor ENfcinitTransferFailed.Create(const AOperation, AReason: string);
begin
  inherited Create(AOperation + ': failed transfer (-1): ' + AReason);
  FOperation := AOperation;
  FReason := AReason;
end;

function Wide(const Text: string): UnicodeString;
begin
  Result := UnicodeString(Text);
end;

function ModulePath(Module: HMODULE): string;
var
  Buffer: array[0..1023] of WideChar;
  Size: DWORD;
begin
  Size := GetModuleFileNameW(Module, Buffer, High(Buffer));
  Result := string(Copy(UnicodeString(Buffer), 1, Size));
end;

{ The program's own file name, as the messages call it. }
function Host: string;
begin
  Result := ExtractFileName(ParamStr(0));
end;

{ "Access is denied (error 5)": Windows' text for Code, and the code. }
function WindowsError(Code: DWORD): string;
begin
  Result := SysErrorMessage(Code);
  while (Result <> '') and CharInSet(Result[Length(Result)], [#10, #13, '.', ' ']) do
    Delete(Result, Length(Result), 1);
  Result := Result + ' (error ' + IntToStr(Code) + ')';
end;

{ What the file at Path, which is there, is not, as a DLL for Machine, from
  its headers: 'is a program, not a DLL', 'is a 64-bit (x64) DLL' (then
  OtherMachine) and the like; '' when it is one. }
function ImageProblem(const Path: string; Machine: Word; out OtherMachine: Boolean): string;
var
  Stream: THandle;
  Dos: array[0..63] of Byte;
  Pe: array[0..23] of Byte;
  Offset: Cardinal;
  Found: Word;
begin
  OtherMachine := False;
  Stream := FileOpen(Path, fmOpenRead or fmShareDenyNone);
  if Stream = THandle(-1) then
    Exit('cannot be read: ' + WindowsError(GetLastError));
  try
    if (FileRead(Stream, Dos, SizeOf(Dos)) <> SizeOf(Dos)) or (Dos[0] <> Ord('M')) or
      (Dos[1] <> Ord('Z')) then
      Exit('is not a DLL at all');
    Offset := Dos[$3C] or Dos[$3D] shl 8 or Dos[$3E] shl 16 or Cardinal(Dos[$3F]) shl 24;
    if (Offset > $7FFFFFFF) or (FileSeek(Stream, Integer(Offset), 0) <> Integer(Offset)) or
      (FileRead(Stream, Pe, SizeOf(Pe)) <> SizeOf(Pe)) or (Pe[0] <> Ord('P')) or
      (Pe[1] <> Ord('E')) or (Pe[2] <> 0) or (Pe[3] <> 0) then
      Exit('is not a DLL at all');
  finally
    FileClose(Stream);
  end;
  { The machine, and IMAGE_FILE_DLL among the characteristics. }
  Found := Pe[4] or Pe[5] shl 8;
  OtherMachine := (Pe[23] and $20 <> 0) and (Found <> Machine);
  if Pe[23] and $20 = 0 then
    Result := 'is a program, not a DLL'
  else if Found = Machine then
    Result := ''
  else if Found = MACHINE_AMD64 then
    Result := 'is a 64-bit (x64) DLL'
  else if Found = MACHINE_I386 then
    Result := 'is a 32-bit (x86) DLL'
  else
    Result := 'is a DLL for machine ' + IntToHex(Found, 4);
end;

{ What the file at Path, which is there, is not as the 32-bit
  ANTINTERFACE.DLL that nfcinit.dll imports, from its headers, and what to
  do about it; '' when nothing. }
function AntennaImageProblem(const Path: string): string;
var
  OtherMachine: Boolean;
begin
  Result := ImageProblem(Path, MACHINE_I386, OtherMachine);
  if Result <> '' then
    Result := Result + '; use the 32-bit ' + ANTENNA_NAME;
end;

{ What is wrong with the file at Path as the module's own ANTINTERFACE.DLL,
  named by NFCINIT_ANTENNA; '' when nothing is. }
function AntennaProblem(const Path: string): string;
begin
  if DirectoryExists(Path) then
    Result := 'is a folder, not a DLL; use the 32-bit ' + ANTENNA_NAME
  else if not FileExists(Path) then
    Result := 'was not found; give the full path of the module''s own ' + ANTENNA_NAME
  else
  begin
    Result := AntennaImageProblem(Path);
    if (Result = '') and not SameText(ExtractFileName(Path), ANTENNA_NAME) then
      Result := 'is not called ' + ANTENNA_NAME + ', the name nfcinit.dll imports; name the ' +
        'module''s own ' + ANTENNA_NAME;
  end;
end;

constructor TNfcinit.Create(const DllPath: string; Handle: Integer; const AntennaPath: string);
begin
  inherited Create;
  FHandle := Handle;
  if AntennaPath <> '' then
    LoadAntenna(AntennaPath)
  else if GetEnvironmentVariable(NFCINIT_ANTENNA_VARIABLE) <> '' then
    LoadAntenna(GetEnvironmentVariable(NFCINIT_ANTENNA_VARIABLE));
  LoadDll(DllPath);
  Bind;
end;

{ Also when Create raised: what it had loaded goes. }
destructor TNfcinit.Destroy;
begin
  if FModule <> 0 then
    FreeLibrary(FModule);
  if FAntenna <> 0 then
    FreeLibrary(FAntenna);
  inherited Destroy;
end;

{ Named: as given, or as the environment has it. }
procedure TNfcinit.LoadAntenna(const Named: string);
var
  Full, Problem: string;
begin
  Full := ExpandFileName(Named);
  Problem := AntennaProblem(Full);
  if Problem <> '' then
    raise ENfcinitLoadError.Create(Full + NAMED_BY + ' ' + Problem);
  FAntennaPath := Full;
  SetEnvironmentVariableW(NFCINIT_ANTENNA_VARIABLE, PWideChar(Wide(Full)));
{$IFNDEF NFCINIT_64}
  FAntenna := LoadLibraryExW(PWideChar(Wide(Full)), 0, LOAD_WITH_ALTERED_SEARCH_PATH);
  if FAntenna = 0 then
    raise ENfcinitLoadError.Create(Full + NAMED_BY + ' cannot be loaded: ' +
      WindowsError(GetLastError));
{$ENDIF}
end;

{$IFNDEF NFCINIT_64}
{ The ANTINTERFACE.DLL that Windows takes for nfcinit.dll at Full: beside
  it first, then on the search path; '' when there is none. }
function FoundAntenna(const Full: string): string;
var
  Found: array[0..1023] of WideChar;
  FilePart: PWideChar;
begin
  Result := ExtractFilePath(Full) + ANTENNA_NAME;
  if FileExists(Result) then
    Exit;
  FilePart := nil;
  if SearchPathW(nil, ANTENNA_NAME, nil, High(Found), Found, FilePart) = 0 then
    Exit('');
  Result := string(UnicodeString(Found));
end;

{ Antenna: the file, or when NFCINIT_ANTENNA named it (Named), its name. }
function WithoutImports(const Antenna, Named: string): string;
begin
  if Named <> '' then
    Result := Named + NAMED_BY
  else
    Result := Antenna;
  Result := Result + ' does not export Ant_Send and Ant_Recv as nfcinit.dll imports them (' +
    NFCINIT_ANT_SEND_IMPORT + ', ' + NFCINIT_ANT_RECV_IMPORT + '); it is not the antenna ' +
    'interface nfcinit.dll needs';
end;
{$ENDIF}

{ Why Windows could not load the DLL at Full, which is there: the file
  itself, or (32-bit) the ANTINTERFACE.DLL it needs, which Named names when
  NFCINIT_ANTENNA did (then it was loaded first, and it is a 32-bit DLL). }
function LoadProblem(const Full: string; Error: DWORD; const Named: string): string;
var
  Problem, Antenna: string;
  OtherMachine: Boolean;
begin
  Problem := ImageProblem(Full, OWN_MACHINE, OtherMachine);
  if OtherMachine then
    Exit(Full + ' ' + Problem + ', but ' + Host + ' is ' + BITS + '; use the ' + BITS + ' ' +
      NFCINIT_DLL);
  if Problem <> '' then
    Exit(Full + ' ' + Problem + '; use the ' + BITS + ' ' + NFCINIT_DLL);
{$IFNDEF NFCINIT_64}
  Antenna := Named;
  if Antenna = '' then
    Antenna := FoundAntenna(Full);
  if (Antenna = '') and (Error = ERROR_MOD_NOT_FOUND) then
    Exit(Full + ' needs ' + ANTENNA_NAME + ', which was not found beside it, beside ' + Host +
      ' or on PATH; install the antenna interface that comes with the module');
  if Antenna <> '' then
  begin
    Problem := AntennaImageProblem(Antenna);
    if Problem <> '' then
      Exit(Full + ' needs ' + ANTENNA_NAME + ', and ' + Antenna + ' ' + Problem);
    if Error = ERROR_PROC_NOT_FOUND then
      Exit(WithoutImports(Antenna, Named));
  end;
{$ENDIF}
  Result := 'cannot load ' + Full + ': ' + WindowsError(Error);
end;

procedure TNfcinit.LoadDll(const DllPath: string);
var
  Full: string;
  Error: DWORD;
  Found: array[0..1023] of WideChar;
  FilePart: PWideChar;
  OtherMachine: Boolean;
  Antenna: HMODULE;
begin
  FilePart := nil;
  if DllPath = '' then
  begin
    FModule := LoadLibraryW(NFCINIT_DLL);
    Error := GetLastError;
    if FModule = 0 then
    begin
      { Where the search would have found it, to tell what is wrong. }
      if SearchPathW(nil, NFCINIT_DLL, nil, High(Found), Found, FilePart) = 0 then
        raise ENfcinitLoadError.Create(NFCINIT_DLL + ' was not found beside ' + Host +
          ', in the system folders or on PATH; put it beside ' + Host + COMPANIONS);
      raise ENfcinitLoadError.Create(LoadProblem(string(UnicodeString(Found)), Error,
        FAntennaPath));
    end;
  end
  else
  begin
    Full := ExpandFileName(DllPath);
    if DirectoryExists(Full) then
      raise ENfcinitLoadError.Create(Full + ' is a folder, not a DLL; give the path of ' +
        NFCINIT_DLL + ' itself');
    if not FileExists(Full) then
      raise ENfcinitLoadError.Create(Full + ' does not exist; give the path of ' + NFCINIT_DLL);
    { A program would load, as Windows lets it, and then lack the exports. }
    if ImageProblem(Full, OWN_MACHINE, OtherMachine) <> '' then
      raise ENfcinitLoadError.Create(LoadProblem(Full, 0, FAntennaPath));
    { Its own ANTINTERFACE.DLL is found beside it first. }
    FModule := LoadLibraryExW(PWideChar(Wide(Full)), 0, LOAD_WITH_ALTERED_SEARCH_PATH);
    if FModule = 0 then
      raise ENfcinitLoadError.Create(LoadProblem(Full, GetLastError, FAntennaPath));
  end;
  FPath := ModulePath(FModule);
{$IFNDEF NFCINIT_64}
  { Windows may bind missing imports to stubs instead of failing the load. }
  Antenna := GetModuleHandle(ANTENNA_NAME);
  if (Antenna <> 0) and ((GetProcAddress(Antenna, NFCINIT_ANT_SEND_IMPORT) = nil) or
    (GetProcAddress(Antenna, NFCINIT_ANT_RECV_IMPORT) = nil)) then
    raise ENfcinitLoadError.Create(WithoutImports(ModulePath(Antenna), FAntennaPath));
{$ENDIF}
end;

{ Each operation by its ordinal, which must lead where its name does. }
procedure TNfcinit.Bind;

  function Bound(const Name: AnsiString; Ordinal: Word): Pointer;
  begin
    Result := GetProcAddress(FModule, PAnsiChar(NativeUInt(Ordinal)));
    if GetProcAddress(FModule, PAnsiChar(Name)) = nil then
      raise ENfcinitLoadError.Create(FPath + ' has no export ' + string(Name) + ': it is not ' +
        NFCINIT_DLL + ', or not one with all six operations');
    if Result <> GetProcAddress(FModule, PAnsiChar(Name)) then
      raise ENfcinitLoadError.Create(FPath + ': ' + string(Name) + ' and ordinal ' +
        IntToStr(Ordinal) + ' lead to different functions: it is not ' + NFCINIT_DLL);
  end;

begin
  try
    { generated:begin bind-pascal (from facts/operations.toml; docs/testing.md) }
    FOperations.Find_Target := TFindTargetFunction(
      Bound(NFCINIT_FIND_TARGET_EXPORT, NFCINIT_FIND_TARGET_ORDINAL));
    FOperations.DEP_REQ := TDepReqFunction(Bound(NFCINIT_DEP_REQ_EXPORT, NFCINIT_DEP_REQ_ORDINAL));
    FOperations.RLS_REQ := TRlsReqFunction(Bound(NFCINIT_RLS_REQ_EXPORT, NFCINIT_RLS_REQ_ORDINAL));
    FOperations.DSL_REQ := TDslReqFunction(Bound(NFCINIT_DSL_REQ_EXPORT, NFCINIT_DSL_REQ_ORDINAL));
    FOperations.WUP_REQ := TWupReqFunction(Bound(NFCINIT_WUP_REQ_EXPORT, NFCINIT_WUP_REQ_ORDINAL));
    FOperations.Target := TTargetFunction(Bound(NFCINIT_TARGET_EXPORT, NFCINIT_TARGET_ORDINAL));
    { generated:end bind-pascal }
{$IFDEF NFCINIT_64}
    FOperations.Bridge_Error := TBridgeErrorFunction(
      Bound(NFCINIT_BRIDGE_ERROR_EXPORT, NFCINIT_BRIDGE_ERROR_ORDINAL));
{$ENDIF}
  except
    FillChar(FOperations, SizeOf(FOperations), 0);
    raise;
  end;
end;

function TNfcinit.Checked(const Operation: string; Value: Integer): Integer;
var
  Reason: string;
begin
  if Value <> NFCINIT_FAILED then
    Exit(Value);
  Reason := '';
{$IFDEF NFCINIT_64}
  Reason := string(UTF8ToString(FOperations.Bridge_Error()));
{$ENDIF}
  if Reason = '' then
    Reason := NFCINIT_FAILURE_REASON;
  raise ENfcinitTransferFailed.Create(Operation, Reason);
end;

{ Data as the library takes it: its first byte, or nil when there is none
  (the library reads no data when the count is 0). }
function Block(const Data: array of Byte): PByte;
begin
  if Length(Data) = 0 then
    Result := nil
  else
    Result := @Data[0];
end;

function Count(const Operation: string; const Data: array of Byte; Most: Integer): Byte;
begin
  if Length(Data) > Most then
    raise EArgumentOutOfRangeException.Create(Operation + ': ' + IntToStr(Length(Data)) +
      ' data bytes do not fit the frame; give at most ' + IntToStr(Most));
  Result := Length(Data);
end;

function TNfcinit.FindTarget(P1, P2, P3, P4, P5, P6, P7, P8: Byte): Integer;
begin
  Result := FindTarget(P1, P2, P3, P4, P5, P6, P7, P8, []);
end;

function TNfcinit.FindTarget(P1, P2, P3, P4, P5, P6, P7, P8: Byte;
  const Data: array of Byte): Integer;
var
  Size: Byte;
begin
  Size := Count('Find_Target', Data, NFCINIT_FIND_TARGET_MAX_DATA);
  Result := Checked('Find_Target', FOperations.Find_Target(FHandle, P1, P2, P3, P4, P5, P6, P7,
    P8, Size, Block(Data)));
end;

function TNfcinit.DepReq(Mode, P1, P2: Byte): Integer;
begin
  Result := DepReq(Mode, P1, P2, []);
end;

function TNfcinit.DepReq(Mode, P1, P2: Byte; const Data: array of Byte): Integer;
var
  Size: Byte;
begin
  Size := Count('DEP_REQ', Data, NFCINIT_DEP_MAX_DATA);
  Result := Checked('DEP_REQ', FOperations.DEP_REQ(FHandle, Mode, P1, P2, Size, Block(Data)));
end;

function TNfcinit.RlsReq(P1, P2: Byte): Integer;
begin
  Result := Checked('RLS_REQ', FOperations.RLS_REQ(FHandle, P1, P2));
end;

function TNfcinit.DslReq: Integer;
begin
  Result := Checked('DSL_REQ', FOperations.DSL_REQ(FHandle));
end;

function TNfcinit.WupReq: Integer;
begin
  Result := Checked('WUP_REQ', FOperations.WUP_REQ(FHandle));
end;

function TNfcinit.Target(out Reply: TBytes): Integer;
var
  Buffer: array[0..NFCINIT_REPLY_SIZE - 1] of Byte;
begin
  Reply := nil;
  Result := Checked('Target', FOperations.Target(FHandle, @Buffer[0]));
  if Result = 0 then
  begin
    SetLength(Reply, Buffer[0]);
    if Buffer[0] > 0 then
      Move(Buffer[0], Reply[0], Buffer[0]);
  end;
end;

end.
