// nfcinit.dll for .NET hosts: each operation returns the module's status
// (0 for success, else its own code 1 to 255); the library's -1 becomes a
// TransferFailedException.  Arguments are checked before the call.
using System;
using System.Runtime.InteropServices;

namespace Nfcinit
{
    public class NfcinitException : Exception
    {
        public NfcinitException(string message) : base(message) { }
        public NfcinitException(string message, Exception inner) : base(message, inner) { }
    }

    // An operation returned -1.
    public sealed class TransferFailedException : NfcinitException
    {
        public const string FailureReason =
            "the frame was not taken whole, no reply came, the reply had no status, " +
            "or another call was still inside the library";

        public TransferFailedException(string operation)
            : base(operation + ": failed transfer (-1): " + FailureReason)
        {
            Operation = operation;
        }

        public string Operation { get; private set; }
        public string Reason { get { return FailureReason; } }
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
        // Binds all six operations at once, so that a missing nfcinit.dll or
        // export shows here rather than at the first call.  handle goes to
        // the antenna interface untouched.
        public NfcinitLibrary(int handle = 0)
        {
            Handle = handle;
            try
            {
                Marshal.PrelinkAll(typeof(NativeMethods));
            }
            catch (DllNotFoundException error)
            {
                throw new NfcinitLoadException(
                    NativeMethods.LibraryName + " (or the ANTINTERFACE.DLL it needs) was not " +
                    "found, or is not a 32-bit DLL; run a 32-bit process beside both", error);
            }
            catch (BadImageFormatException error)
            {
                throw new NfcinitLoadException(
                    NativeMethods.LibraryName + " is a 32-bit DLL, but this process is not; " +
                    "build the host for x86", error);
            }
            catch (EntryPointNotFoundException error)
            {
                throw new NfcinitLoadException(
                    NativeMethods.LibraryName + " lacks one of the six operations: it is not " +
                    "nfcinit.dll (" + error.Message + ")", error);
            }
        }

        public int Handle { get; private set; }

        public int FindTarget(byte p1, byte p2, byte p3, byte p4, byte p5, byte p6, byte p7,
                              byte p8, byte[] data = null)
        {
            byte count = Count("Find_Target", data, NativeMethods.FindTargetMaxData);
            return Result("Find_Target", NativeMethods.Find_Target(
                Handle, p1, p2, p3, p4, p5, p6, p7, p8, count, Block(data)));
        }

        // mode 0 sends code 03, any other mode 04.
        public int DepReq(byte mode, byte p1, byte p2, byte[] data = null)
        {
            byte count = Count("DEP_REQ", data, NativeMethods.DepMaxData);
            return Result("DEP_REQ",
                          NativeMethods.DEP_REQ(Handle, mode, p1, p2, count, Block(data)));
        }

        public int RlsReq(byte p1, byte p2)
        {
            return Result("RLS_REQ", NativeMethods.RLS_REQ(Handle, p1, p2));
        }

        public int DslReq() { return Result("DSL_REQ", NativeMethods.DSL_REQ(Handle)); }

        public int WupReq() { return Result("WUP_REQ", NativeMethods.WUP_REQ(Handle)); }

        // On status 0, reply is the whole reply as the library copied it out
        // (length byte, byte 1, status, data); otherwise it is empty.
        public int Target(out byte[] reply)
        {
            byte[] buffer = new byte[NativeMethods.ReplySize];
            int status = Result("Target", NativeMethods.Target(Handle, buffer));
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

        static int Result(string operation, int result)
        {
            if (result == NativeMethods.Failed) throw new TransferFailedException(operation);
            return result;
        }
    }
}
