// A C# host of the binding, run in the .NET runtime for Windows under Wine,
// as a 32-bit and as a 64-bit process (one AnyCPU assembly).  It speaks the
// steps of tests/bridge/session_steps.h and prints exactly the lines the C
// hosts print for them, so that the same expectations hold for both:
//
//   find target dep0 dsl wup dep1 rls   one call each (dsl:14: handle 14)
//   session                             the seven, to the first non-zero
//   overlap     a Find_Target on a second thread and, while it runs
//               (NFCINIT_SIM=delay=300), a DSL_REQ here, which must fail at
//               once
//   bits        which process this is, and the DLL the binding bound
//   limits      DEP_REQ with the most data, with one byte more (refused
//               before the call), and that count passed to the DLL itself
//               (refused there, with no transfer)
//
// A -1 prints the bridge's reason, as Nfcinit_Bridge_Error gives it: what
// TransferFailedException carries when the call did not reach nfcinit.dll,
// "" when it did.  --antenna=PATH first: the binding's antennaPath.  Exit
// codes: 0 every call returned 0, 1 otherwise, 2 a word no step knows,
// 3 the library could not be loaded (its message printed and, with
// --antenna, what NFCINIT_ANTENNA holds afterwards).
using System;
using System.Linq;
using System.Threading;
using Nfcinit;

static class StepsHost
{
    static NfcinitLibrary nfc;

    static readonly string[][] Session = {
        new[] { "find", "Find_Target" }, new[] { "target", "Target" }, new[] { "dep0", "DEP_REQ" },
        new[] { "dsl", "DSL_REQ" },      new[] { "wup", "WUP_REQ" },   new[] { "dep1", "DEP_REQ" },
        new[] { "rls", "RLS_REQ" },
    };

    static string Hex(byte[] bytes)
    {
        return string.Join(" ", bytes.Select(b => b.ToString("x2")));
    }

    static string BridgeReason(TransferFailedException failure)
    {
        return failure.Reason == TransferFailedException.FailureReason ? "" : failure.Reason;
    }

    static int Call(string word, int handle, out byte[] reply)
    {
        NfcinitLibrary library = handle == 0 ? nfc : new NfcinitLibrary(handle);
        reply = null;
        switch (word)
        {
            case "find": return library.FindTarget(0, 0, 0, 0, 0, 0, 0, 0);
            case "target": return library.Target(out reply);
            case "dep0": return library.DepReq(0, 0, 0, new byte[] { 0x68, 0x65, 0x6c, 0x6c, 0x6f });
            case "dsl": return library.DslReq();
            case "wup": return library.WupReq();
            case "dep1": return library.DepReq(1, 0, 0, new byte[] { 0x77, 0x6f, 0x72, 0x6c, 0x64 });
            default: return library.RlsReq(0, 0);
        }
    }

    // One call and its line; its result.
    static int Step(string word, string operation, int handle)
    {
        byte[] reply;
        int result;
        string line;
        try
        {
            result = Call(word, handle, out reply);
            line = operation + ": " + result;
            if (word == "target" && result == 0) line += " (" + Hex(reply) + ")";
        }
        catch (TransferFailedException failure)
        {
            result = -1;
            line = operation + ": -1 (" + BridgeReason(failure) + ")";
        }
        Console.WriteLine(line);
        return result;
    }

    static bool Overlap()
    {
        int first = 0;
        bool firstDone = false;
        var running = new Thread(() =>
        {
            first = nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0);
            Volatile.Write(ref firstDone, true);
        });
        running.Start();
        Thread.Sleep(100);
        string second;
        bool refused = false;
        try
        {
            second = nfc.DslReq() + " (no failure)";
        }
        catch (TransferFailedException failure)
        {
            refused = failure.Operation == "DSL_REQ";
            second = "-1";
            bool atOnce = !Volatile.Read(ref firstDone);
            second += (atOnce ? " at once" : " only after the first") + " (" +
                      BridgeReason(failure) + ")";
            refused &= atOnce;
        }
        Console.WriteLine("overlapping DSL_REQ: " + second);
        running.Join();
        Console.WriteLine("Find_Target: " + first);
        return refused && first == 0;
    }

    static bool Limits()
    {
        byte[] most = Enumerable.Range(0, NativeMethods.DepMaxData).Select(i => (byte)i).ToArray();
        int found = Step("find", "Find_Target", 0);
        int whole = nfc.DepReq(0, 0, 0, most);
        Console.WriteLine("DEP_REQ with " + most.Length + " bytes: " + whole);
        bool refused = false;
        try
        {
            nfc.DepReq(0, 0, 0, new byte[most.Length + 1]);
            Console.WriteLine("DEP_REQ with " + (most.Length + 1) + " bytes: not refused");
        }
        catch (ArgumentOutOfRangeException error)
        {
            Console.WriteLine("DEP_REQ with " + (most.Length + 1) + " bytes: refused (" +
                              error.Message.Split('\n')[0].TrimEnd('\r') + ")");
            refused = true;
        }
        // The library's own check, past the binding's: -1, with no reason
        // of the bridge's, since the call reached nfcinit.dll.
        int raw = Environment.Is64BitProcess
            ? NativeMethods64.DEP_REQ(0, 0, 0, 0, 209, new byte[209])
            : NativeMethods.DEP_REQ(0, 0, 0, 0, 209, new byte[209]);
        Console.WriteLine("DEP_REQ with count 209, unchecked: " + raw);
        return found == 0 && whole == 0 && refused && raw == -1;
    }

    static int Main(string[] arguments)
    {
        string antenna = null;
        int first = 0;
        if (arguments.Length > 0 && arguments[0].StartsWith("--antenna="))
        {
            antenna = arguments[0].Substring("--antenna=".Length);
            first = 1;
        }
        try
        {
            nfc = new NfcinitLibrary(0, antenna);
        }
        catch (NfcinitLoadException error)
        {
            Console.WriteLine(error.Message);
            if (antenna != null)
            {
                string left = Environment.GetEnvironmentVariable("NFCINIT_ANTENNA");
                Console.WriteLine("NFCINIT_ANTENNA: " + (string.IsNullOrEmpty(left) ? "not set" : left));
            }
            return 3;
        }
        bool passed = true;
        foreach (string word in arguments.Skip(first))
        {
            string name = word.Split(':')[0];
            int handle = word.Contains(':') ? int.Parse(word.Split(':')[1]) : 0;
            string[] step = Session.FirstOrDefault(s => s[0] == name);
            if (word == "session")
            {
                foreach (string[] each in Session)
                    if (Step(each[0], each[1], 0) != 0)
                    {
                        passed = false;
                        break;
                    }
            }
            else if (step != null)
            {
                passed &= Step(step[0], step[1], handle) == 0;
            }
            else if (word == "overlap")
            {
                passed &= Overlap();
            }
            else if (word == "limits")
            {
                passed &= Limits();
            }
            else if (word == "bits")
            {
                Console.WriteLine((Environment.Is64BitProcess ? "64" : "32") + "-bit process, " +
                                  nfc.LibraryName + (nfc.AntennaPath != null
                                                         ? ", ANTINTERFACE.DLL named: " + nfc.AntennaPath
                                                         : ""));
            }
            else
            {
                Console.WriteLine("no such step: " + word);
                return 2;
            }
        }
        return passed ? 0 : 1;
    }
}
