// nfcinit.dll for .NET hosts: each operation returns the module's status
// (0 for success, else its own code 1 to 255); the library's -1 becomes a
// TransferFailedException.  Arguments are checked before the call.  A
// 64-bit process (Environment.Is64BitProcess: AnyCPU on a 64-bit Windows)
// uses nfcinit64.dll, which runs the same operations in nfcinit.dll through
// its 32-bit helper nfcinit-bridge32.exe (docs/bridge.md).
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Nfcinit
{
    public class NfcinitException : Exception
    {
        public NfcinitException(string message) : base(message) { }
        public NfcinitException(string message, Exception inner) : base(message, inner) { }
    }

    // An operation returned -1.  Reason: what -1 means, or with
    // nfcinit64.dll, when the call did not reach nfcinit.dll, the bridge's
    // own reason.
    public sealed class TransferFailedException : NfcinitException
    {
        public const string FailureReason =
            "the frame was not taken whole, no reply came, the reply had no status, " +
            "or another call was still inside the library";

        public TransferFailedException(string operation) : this(operation, FailureReason) { }

        public TransferFailedException(string operation, string reason)
            : base(operation + ": failed transfer (-1): " + reason)
        {
            Operation = operation;
            Reason = reason;
        }

        public string Operation { get; private set; }
        public string Reason { get; private set; }
    }

    // nfcinit.dll, or what stands in for it, cannot be used.
    public sealed class NfcinitLoadException : NfcinitException
    {
        public NfcinitLoadException(string message, Exception inner) : base(message, inner) { }
    }

    // The library's two frame areas are shared by the whole process: calls
    // must not overlap (an overlapping call fails with -1).
    public sealed class NfcinitLibrary
    {
        readonly Native native;

        // Binds all six operations at once, so that a missing DLL or export
        // shows here rather than at the first call: nfcinit.dll's, or in a
        // 64-bit process nfcinit64.dll's.  handle goes to the antenna
        // interface untouched.  antennaPath: the module's own
        // ANTINTERFACE.DLL, by its full path, when it is not beside
        // nfcinit.dll (a NuGet package's files are not); it sets
        // NFCINIT_ANTENNA for the process, which names it otherwise.  A file
        // that is missing, not a 32-bit DLL or not called ANTINTERFACE.DLL
        // raises NfcinitLoadException.
        public NfcinitLibrary(int handle = 0, string antennaPath = null)
            : this(handle, Environment.Is64BitProcess, antennaPath) { }

        // sixtyFourBit: as a process of that kind (the tests run both).
        internal NfcinitLibrary(int handle, bool sixtyFourBit, string antennaPath = null)
        {
            Handle = handle;
            native = sixtyFourBit ? (Native)new Native64() : new Native32();
            AntennaPath = AntennaFile.Prepare(antennaPath, sixtyFourBit);
            try
            {
                native.Bind();
            }
            catch (DllNotFoundException error)
            {
                throw new NfcinitLoadException(
                    native.LibraryName + " (or what it needs: " + native.Companions + ") was not " +
                    "found, or is not a " + native.Bits + " DLL; put them beside the host", error);
            }
            catch (BadImageFormatException error)
            {
                throw new NfcinitLoadException(
                    native.LibraryName + " is not a DLL for this " + native.Bits + " process",
                    error);
            }
            catch (EntryPointNotFoundException error)
            {
                throw new NfcinitLoadException(
                    native.LibraryName + " lacks one of the six operations: it is not " +
                    native.LibraryName + " (" + error.Message + ")", error);
            }
        }

        public int Handle { get; private set; }

        // The full path of the ANTINTERFACE.DLL that NFCINIT_ANTENNA (or
        // antennaPath) names, or null when nfcinit.dll finds its own.
        public string AntennaPath { get; private set; }

        // The DLL this process binds: nfcinit.dll or nfcinit64.dll.
        public string LibraryName { get { return native.LibraryName; } }

        public int FindTarget(byte p1, byte p2, byte p3, byte p4, byte p5, byte p6, byte p7,
                              byte p8, byte[] data = null)
        {
            byte count = Count("Find_Target", data, NativeMethods.FindTargetMaxData);
            return Result("Find_Target", native.Find_Target(
                Handle, p1, p2, p3, p4, p5, p6, p7, p8, count, Block(data)));
        }

        // mode 0 sends code 03, any other mode 04.
        public int DepReq(byte mode, byte p1, byte p2, byte[] data = null)
        {
            byte count = Count("DEP_REQ", data, NativeMethods.DepMaxData);
            return Result("DEP_REQ", native.DEP_REQ(Handle, mode, p1, p2, count, Block(data)));
        }

        public int RlsReq(byte p1, byte p2)
        {
            return Result("RLS_REQ", native.RLS_REQ(Handle, p1, p2));
        }

        public int DslReq() { return Result("DSL_REQ", native.DSL_REQ(Handle)); }

        public int WupReq() { return Result("WUP_REQ", native.WUP_REQ(Handle)); }

        // On status 0, reply is the whole reply as the library copied it out
        // (length byte, byte 1, status, data); otherwise it is empty.
        public int Target(out byte[] reply)
        {
            byte[] buffer = new byte[NativeMethods.ReplySize];
            int status = Result("Target", native.Target(Handle, buffer));
            reply = new byte[status == 0 ? buffer[0] : 0];
            Array.Copy(buffer, reply, reply.Length);
            return status;
        }

        static byte Count(string operation, byte[] data, int most)
        {
            int length = data == null ? 0 : data.Length;
            if (length > most)
                throw new ArgumentOutOfRangeException(
                    "data", length, operation + ": " + length +
                    " data bytes do not fit the frame; give at most " + most);
            return (byte)length;
        }

        // The library reads no data when the count is 0.
        static byte[] Block(byte[] data)
        {
            return data != null && data.Length > 0 ? data : null;
        }

        int Result(string operation, int result)
        {
            if (result != NativeMethods.Failed) return result;
            string reason = native.BridgeError();
            throw new TransferFailedException(
                operation, reason.Length > 0 ? reason : TransferFailedException.FailureReason);
        }

        // The operations of one DLL, by its P/Invoke declarations.
        abstract class Native
        {
            public abstract string LibraryName { get; }
            public abstract string Companions { get; }
            public abstract string Bits { get; }
            public abstract void Bind();
            // generated:begin native-csharp (from facts/operations.toml; docs/testing.md)
            public abstract int Find_Target(int handle, byte p1, byte p2, byte p3, byte p4, byte p5,
                                            byte p6, byte p7, byte p8, byte count, byte[] data);
            public abstract int DEP_REQ(int handle, byte mode, byte p1, byte p2, byte count,
                                        byte[] data);
            public abstract int RLS_REQ(int handle, byte p1, byte p2);
            public abstract int DSL_REQ(int handle);
            public abstract int WUP_REQ(int handle);
            public abstract int Target(int handle, byte[] reply);
            // generated:end native-csharp
            // Why the last call of this thread did not reach nfcinit.dll, or "".
            public abstract string BridgeError();
        }

        sealed class Native32 : Native
        {
            public override string LibraryName { get { return NativeMethods.LibraryName; } }
            public override string Companions { get { return "ANTINTERFACE.DLL"; } }
            public override string Bits { get { return "32-bit"; } }
            public override void Bind() { Marshal.PrelinkAll(typeof(NativeMethods)); }
            // generated:begin native32-csharp (from facts/operations.toml; docs/testing.md)
            public override int Find_Target(int handle, byte p1, byte p2, byte p3, byte p4, byte p5,
                                            byte p6, byte p7, byte p8, byte count, byte[] data)
            {
                return NativeMethods.Find_Target(handle, p1, p2, p3, p4, p5, p6, p7, p8, count,
                                                 data);
            }
            public override int DEP_REQ(int handle, byte mode, byte p1, byte p2, byte count,
                                        byte[] data)
            {
                return NativeMethods.DEP_REQ(handle, mode, p1, p2, count, data);
            }
            public override int RLS_REQ(int handle, byte p1, byte p2)
            {
                return NativeMethods.RLS_REQ(handle, p1, p2);
            }
            public override int DSL_REQ(int handle)
            {
                return NativeMethods.DSL_REQ(handle);
            }
            public override int WUP_REQ(int handle)
            {
                return NativeMethods.WUP_REQ(handle);
            }
            public override int Target(int handle, byte[] reply)
            {
                return NativeMethods.Target(handle, reply);
            }
            // generated:end native32-csharp
            public override string BridgeError() { return ""; }
        }

        sealed class Native64 : Native
        {
            public override string LibraryName { get { return NativeMethods64.LibraryName; } }
            public override string Companions
            {
                get { return "nfcinit-bridge32.exe, nfcinit.dll and ANTINTERFACE.DLL"; }
            }
            public override string Bits { get { return "64-bit"; } }
            public override void Bind() { Marshal.PrelinkAll(typeof(NativeMethods64)); }
            // generated:begin native64-csharp (from facts/operations.toml; docs/testing.md)
            public override int Find_Target(int handle, byte p1, byte p2, byte p3, byte p4, byte p5,
                                            byte p6, byte p7, byte p8, byte count, byte[] data)
            {
                return NativeMethods64.Find_Target(handle, p1, p2, p3, p4, p5, p6, p7, p8, count,
                                                   data);
            }
            public override int DEP_REQ(int handle, byte mode, byte p1, byte p2, byte count,
                                        byte[] data)
            {
                return NativeMethods64.DEP_REQ(handle, mode, p1, p2, count, data);
            }
            public override int RLS_REQ(int handle, byte p1, byte p2)
            {
                return NativeMethods64.RLS_REQ(handle, p1, p2);
            }
            public override int DSL_REQ(int handle)
            {
                return NativeMethods64.DSL_REQ(handle);
            }
            public override int WUP_REQ(int handle)
            {
                return NativeMethods64.WUP_REQ(handle);
            }
            public override int Target(int handle, byte[] reply)
            {
                return NativeMethods64.Target(handle, reply);
            }
            // generated:end native64-csharp

            // UTF-8 up to its zero byte (Marshal.PtrToStringAnsi would read
            // it in the ANSI code page on Windows).
            public override string BridgeError()
            {
                IntPtr text = NativeMethods64.Nfcinit_Bridge_Error();
                if (text == IntPtr.Zero) return "";
                int length = 0;
                while (Marshal.ReadByte(text, length) != 0) ++length;
                byte[] bytes = new byte[length];
                Marshal.Copy(text, bytes, 0, length);
                return Encoding.UTF8.GetString(bytes);
            }
        }
    }
}
