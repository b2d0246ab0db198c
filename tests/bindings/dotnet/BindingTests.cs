// The C# binding (bindings/dotnet) against the native test library (see
// tests/bindings/decorated_exports.cpp) with the simulated module behind
// it, under Mono: as a 32-bit process binds it (nfcinit.dll's names) and as
// a 64-bit one does (nfcinit64.dll's).  The library is reached under its
// Windows names, nfcinit.dll and nfcinit64.dll, which
// BindingTests.exe.config maps to the test library.  What the binding does
// with the real DLLs, in the .NET runtime for Windows (the session and its
// frames, Target's reply, the bridge's reasons), StepsHost.cs tries under
// Wine; here, each operation's frame, refused arguments and the names.
//
//   mono BindingTests.exe NFCINIT.def NFCINIT64.def
//   mono LoadFailure.exe --load-failure     (both mapped to libc)
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using System.Text.RegularExpressions;
using Nfcinit;

static class SimulatedModule
{
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void TraceSink(IntPtr line, IntPtr context);

    [DllImport(NativeMethods.LibraryName, EntryPoint = "Sim_Set_Trace",
               CallingConvention = CallingConvention.Cdecl)]
    static extern void Sim_Set_Trace(TraceSink sink, IntPtr context);

    [DllImport(NativeMethods.LibraryName, EntryPoint = "Test_Configure",
               CallingConvention = CallingConvention.Cdecl)]
    static extern IntPtr Test_Configure(string settings);


    static readonly List<string> lines = new List<string>();
    static readonly TraceSink sink = (line, context) => lines.Add(Marshal.PtrToStringAnsi(line));

    // Starts the module afresh with settings, keeping its trace from now on.
    public static void Start(string settings)
    {
        string problem = Marshal.PtrToStringAnsi(Test_Configure(settings));
        if (problem != "") throw new InvalidOperationException("bad setting: " + problem);
        lines.Clear();
        Sim_Set_Trace(sink, IntPtr.Zero);
    }

    public static List<string> Frames()
    {
        return Tests.FrameLines(lines);
    }

    public static int FrameCount { get { return Frames().Count; } }
}

static class Tests
{
    static int passed, failed;

    static bool Check(bool condition, string what, [CallerLineNumber] int line = 0,
                      [CallerFilePath] string file = "")
    {
        if (condition)
        {
            ++passed;
            return true;
        }
        ++failed;
        Console.WriteLine(file + ":" + line + ": Test failed: " + what);
        return false;
    }

    static bool Throws<T>(Action call, string message, string what,
                          [CallerLineNumber] int line = 0, [CallerFilePath] string file = "")
        where T : Exception
    {
        try
        {
            call();
        }
        catch (T error)
        {
            return Check(error.Message.Contains(message),
                         what + ": message \"" + error.Message + "\"", line, file);
        }
        catch (Exception error)
        {
            return Check(false, what + ": threw " + error.GetType().Name, line, file);
        }
        return Check(false, what + ": did not throw", line, file);
    }

    public static List<string> FrameLines(IEnumerable<string> lines)
    {
        return lines.Where(l => l.StartsWith(">>> ") || l.StartsWith("<<< ")).ToList();
    }

    static byte[] Bytes(string line)
    {
        return line.Substring(4).Split(' ').Select(b => Convert.ToByte(b, 16)).ToArray();
    }

    static string Hex(byte[] bytes)
    {
        return string.Join(" ", bytes.Select(b => b.ToString("x2")));
    }

    static NfcinitLibrary nfc;

    struct Operation_Case
    {
        public int Line;
        public Func<int> Call;
        public string Frame;
    }

    static Operation_Case Row(Func<int> call, string frame, [CallerLineNumber] int line = 0)
    {
        return new Operation_Case { Line = line, Call = call, Frame = frame };
    }

    // Each operation sends its frame and returns the reply's status.  The
    // module is fresh: no target is found yet unless the row finds one.
    static void Each_Operation()
    {
        byte[] unused;
        Operation_Case[] rows = {
            Row(() => nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0), "09 21 02 00 00 00 00 00 00"),
            Row(() => nfc.FindTarget(1, 0x12, 1, 0x17, 0x55, 0x0C, 0x05, 0x06,
                                     new byte[] { 0xaa, 0xbb }),
                "0b 21 02 01 12 17 55 5c 06 aa bb"),
            Row(() => nfc.FindTarget(255, 255, 255, 255, 255, 255, 255, 255, new byte[] { 1 }),
                "0a 21 02 ff 1f 1f ff ff 0f 01"),
            Row(() => nfc.DepReq(0, 0x11, 0x22, new byte[] { 0xaa, 0xbb, 0xcc }),
                "08 21 03 11 22 aa bb cc"),
            Row(() => nfc.DepReq(7, 0x33, 0x44, new byte[] { 0x00, 0xff }), "07 21 04 33 44 00 ff"),
            Row(() => nfc.DepReq(1, 0, 0, new byte[0]), "05 21 04 00 00"),
            Row(() => nfc.RlsReq(0x12, 0x34), "05 21 08 12 34"),
            Row(() => nfc.DslReq(), "03 21 07"),
            Row(() => nfc.WupReq(), "03 21 09"),
            Row(() => nfc.Target(out unused), "03 20 00"),
        };
        foreach (Operation_Case row in rows)
        {
            SimulatedModule.Start("");
            int result = row.Call();
            List<string> frames = SimulatedModule.Frames();
            if (!Check(frames.Count == 2, "two frames for " + row.Frame, row.Line)) continue;
            Check(frames[0] == ">>> " + row.Frame, "sent " + frames[0], row.Line);
            Check(result == Bytes(frames[1])[2], "returned " + result + " for " + frames[1],
                  row.Line);
        }
    }

    static void Longest_Data_Arrives_Whole()
    {
        SimulatedModule.Start("");
        byte[] block = Enumerable.Range(0, 208).Select(i => (byte)i).ToArray();
        nfc.DepReq(0, 1, 2, block);
        nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0, block.Take(204).ToArray());
        List<string> sent = SimulatedModule.Frames().Where(l => l.StartsWith(">>> ")).ToList();
        Check(Hex(Bytes(sent[0])) == Hex(new byte[] { 213, 0x21, 0x03, 1, 2 }.Concat(block)
                                             .ToArray()),
              "DEP_REQ with 208 bytes sent " + sent[0]);
        Check(Hex(Bytes(sent[1])) ==
                  Hex(new byte[] { 213, 0x21, 0x02, 0, 0, 0, 0, 0, 0 }.Concat(block.Take(204))
                          .ToArray()),
              "Find_Target with 204 bytes sent " + sent[1]);
    }

    static void Status_Is_A_Value_And_Minus_One_An_Exception()
    {
        SimulatedModule.Start("");
        Check(nfc.DslReq() == 0x22, "a module status (no active target) is not returned as 34");
        SimulatedModule.Start("reply=none");
        try
        {
            nfc.WupReq();
            Check(false, "WUP_REQ without a reply did not throw");
        }
        catch (TransferFailedException error)
        {
            Check(error.Operation == "WUP_REQ", "operation " + error.Operation);
            Check(error.Reason.Contains("no reply came"), "reason " + error.Reason);
            Check(error.Message.StartsWith("WUP_REQ: failed transfer (-1): "), error.Message);
        }
        SimulatedModule.Start("send=short");
        Throws<TransferFailedException>(() => nfc.DepReq(0, 0, 0, new byte[] { 1, 2 }),
                                        "DEP_REQ: failed transfer", "a short send");
    }

    // Refused before the call: no frame goes out.
    static void Bad_Arguments_Are_Refused_Before_The_Call()
    {
        SimulatedModule.Start("");
        Throws<ArgumentOutOfRangeException>(() => nfc.DepReq(0, 0, 0, new byte[209]),
                                            "209 data bytes do not fit", "DEP_REQ with 209");
        Throws<ArgumentOutOfRangeException>(
            () => nfc.FindTarget(0, 0, 0, 0, 0, 0, 0, 0, new byte[205]), "give at most 204",
            "Find_Target with 205");
        Check(SimulatedModule.FrameCount == 0, "a refused call reached the module");
    }

    // The library itself refuses what does not fit, without a transfer.
    static void Library_Refuses_Without_A_Transfer()
    {
        SimulatedModule.Start("");
        Check(NativeMethods.DEP_REQ(0, 0, 0, 0, 209, new byte[209]) == -1, "DEP_REQ count 209");
        Check(NativeMethods.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 205, new byte[205]) == -1,
              "Find_Target count 205");
        Check(NativeMethods.Target(0, null) == -1, "Target without a buffer");
        Check(SimulatedModule.FrameCount == 0, "a refused call reached the module");
    }

    // The names of a .def (nfcinit.def, or nfcinit64.def with its C
    // function), each bound by one declaration of the class; the six
    // operations by their decorated names, 32-bit ones stdcall.
    static void Names_Are_Those_Of_The_Def(Type declarations, string def_path, string decoration)
    {
        var expected = Regex.Matches(File.ReadAllText(def_path), @"^\s*([?A-Za-z]\S+)\s+@\d+",
                                     RegexOptions.Multiline)
                           .Cast<Match>().Select(m => m.Groups[1].Value).OrderBy(n => n)
                           .ToList();
        var declared = new List<string>();
        foreach (MethodInfo method in declarations.GetMethods())
        {
            var import = method.GetCustomAttributes(typeof(DllImportAttribute), false)
                             .Cast<DllImportAttribute>().FirstOrDefault();
            if (import == null) continue;
            declared.Add(import.EntryPoint);
            if (import.EntryPoint == method.Name) continue;  // a C function
            if (decoration == "YG")
                Check(import.CallingConvention == CallingConvention.StdCall,
                      method.Name + " is not declared stdcall");
            Check(import.EntryPoint.StartsWith("?" + method.Name + "@@" + decoration),
                  method.Name + " is bound to " + import.EntryPoint);
        }
        declared.Sort(string.CompareOrdinal);
        expected.Sort(string.CompareOrdinal);
        Check(string.Join(" ", declared) == string.Join(" ", expected),
              "declared " + string.Join(" ", declared));
    }

    // Run with nfcinit.dll and nfcinit64.dll mapped to a library without the
    // six names.
    static int Load_Failure()
    {
        foreach (bool sixtyFourBit in new[] { false, true })
        {
            string name = sixtyFourBit ? "nfcinit64.dll" : "nfcinit.dll";
            Throws<NfcinitLoadException>(() => new NfcinitLibrary(0, sixtyFourBit),
                                         "lacks one of the six operations: it is not " + name,
                                         "a library without " + name + "'s names");
        }
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 && passed > 0 ? 0 : 1;
    }

    static int Main(string[] arguments)
    {
        if (arguments.Length == 1 && arguments[0] == "--load-failure") return Load_Failure();
        if (arguments.Length != 2)
        {
            Console.WriteLine(
                "usage: mono BindingTests.exe NFCINIT.def NFCINIT64.def");
            return 1;
        }
        Check(new NfcinitLibrary().LibraryName ==
                  (Environment.Is64BitProcess ? "nfcinit64.dll" : "nfcinit.dll"),
              "a process binds the DLL of another pointer size");
        foreach (bool sixtyFourBit in new[] { false, true })
        {
            nfc = new NfcinitLibrary(0, sixtyFourBit);
            Each_Operation();
            Longest_Data_Arrives_Whole();
            Status_Is_A_Value_And_Minus_One_An_Exception();
            Bad_Arguments_Are_Refused_Before_The_Call();
        }
        Library_Refuses_Without_A_Transfer();
        Names_Are_Those_Of_The_Def(typeof(NativeMethods), arguments[0], "YG");
        Names_Are_Those_Of_The_Def(typeof(NativeMethods64), arguments[1], "YA");
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 && passed > 0 ? 0 : 1;
    }
}
