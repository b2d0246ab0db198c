// The operations of nfcinit.dll as P/Invoke declares them: by their
// MSVC-decorated export names, in the standard-call convention of 32-bit
// Windows.  Bytes pass by value; data goes in as a byte[] (null with a
// count of 0) and Target writes its reply into a byte[] of ReplySize
// bytes: on status 0 the library copies the whole reply (as many bytes as
// its length byte says) into it.  The results follow the library's rule:
// -1, 0, or the module's status.
using System;
using System.Runtime.InteropServices;

namespace Nfcinit
{
    public static class NativeMethods
    {
        // Windows finds it beside the host's exe, then on the usual search path.
        public const string LibraryName = "nfcinit.dll";

        public const int Failed = -1;

        // The data limits, the exported names and the declarations, written
        // from facts/operations.toml (docs/testing.md says how), never by hand.
        // generated:begin exports-csharp (from facts/operations.toml; docs/testing.md)
        public const int FindTargetMaxData = 204;
        public const int DepMaxData = 208;
        public const int ReplySize = 255;

        public const string FindTargetExport = "?Find_Target@@YGHHEEEEEEEEEPAE@Z";
        public const string DepReqExport = "?DEP_REQ@@YGHHEEEEPAE@Z";
        public const string RlsReqExport = "?RLS_REQ@@YGHHEE@Z";
        public const string DslReqExport = "?DSL_REQ@@YGHH@Z";
        public const string WupReqExport = "?WUP_REQ@@YGHH@Z";
        public const string TargetExport = "?Target@@YGHHPAE@Z";

        [DllImport(LibraryName, EntryPoint = FindTargetExport,
                   CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int Find_Target(int handle, byte p1, byte p2, byte p3, byte p4,
                                             byte p5, byte p6, byte p7, byte p8, byte count,
                                             [In] byte[] data);

        [DllImport(LibraryName, EntryPoint = DepReqExport,
                   CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int DEP_REQ(int handle, byte mode, byte p1, byte p2, byte count,
                                         [In] byte[] data);

        [DllImport(LibraryName, EntryPoint = RlsReqExport,
                   CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int RLS_REQ(int handle, byte p1, byte p2);

        [DllImport(LibraryName, EntryPoint = DslReqExport,
                   CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int DSL_REQ(int handle);

        [DllImport(LibraryName, EntryPoint = WupReqExport,
                   CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int WUP_REQ(int handle);

        [DllImport(LibraryName, EntryPoint = TargetExport,
                   CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int Target(int handle, [Out] byte[] reply);
        // generated:end exports-csharp
    }

    // nfcinit64.dll, for a 64-bit process (docs/bridge.md): the same
    // operations, by the names of bridge/nfcinit64.def (x64 has one calling
    // convention), and the reason of a call that did not reach nfcinit.dll.
    public static class NativeMethods64
    {
        // Beside the host's exe, with nfcinit-bridge32.exe and nfcinit.dll.
        public const string LibraryName = "nfcinit64.dll";

        // generated:begin x64-exports-csharp (from facts/operations.toml; docs/testing.md)
        public const string FindTargetExport = "?Find_Target@@YAHHEEEEEEEEEPEAE@Z";
        public const string DepReqExport = "?DEP_REQ@@YAHHEEEEPEAE@Z";
        public const string RlsReqExport = "?RLS_REQ@@YAHHEE@Z";
        public const string DslReqExport = "?DSL_REQ@@YAHH@Z";
        public const string WupReqExport = "?WUP_REQ@@YAHH@Z";
        public const string TargetExport = "?Target@@YAHHPEAE@Z";
        public const string BridgeErrorExport = "Nfcinit_Bridge_Error";

        [DllImport(LibraryName, EntryPoint = FindTargetExport, ExactSpelling = true)]
        public static extern int Find_Target(int handle, byte p1, byte p2, byte p3, byte p4,
                                             byte p5, byte p6, byte p7, byte p8, byte count,
                                             [In] byte[] data);

        [DllImport(LibraryName, EntryPoint = DepReqExport, ExactSpelling = true)]
        public static extern int DEP_REQ(int handle, byte mode, byte p1, byte p2, byte count,
                                         [In] byte[] data);

        [DllImport(LibraryName, EntryPoint = RlsReqExport, ExactSpelling = true)]
        public static extern int RLS_REQ(int handle, byte p1, byte p2);

        [DllImport(LibraryName, EntryPoint = DslReqExport, ExactSpelling = true)]
        public static extern int DSL_REQ(int handle);

        [DllImport(LibraryName, EntryPoint = WupReqExport, ExactSpelling = true)]
        public static extern int WUP_REQ(int handle);

        [DllImport(LibraryName, EntryPoint = TargetExport, ExactSpelling = true)]
        public static extern int Target(int handle, [Out] byte[] reply);
        // generated:end x64-exports-csharp

        // UTF-8, never null; "" when the last call of this thread reached
        // nfcinit.dll.  The text belongs to the DLL: read it, never free it.
        [DllImport(LibraryName, EntryPoint = BridgeErrorExport, ExactSpelling = true)]
        public static extern IntPtr Nfcinit_Bridge_Error();
    }
}
