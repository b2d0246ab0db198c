// The module's own ANTINTERFACE.DLL named by its path (NFCINIT_ANTENNA, or
// NfcinitLibrary's antennaPath), for a program whose nfcinit files come
// from a package folder rather than from beside that DLL.  The file must be
// a 32-bit DLL called ANTINTERFACE.DLL: nfcinit.dll imports that name, and
// Windows binds the import to a DLL of that name that is loaded already.
// A 32-bit process loads it here, before nfcinit.dll; in a 64-bit one
// nfcinit-bridge32.exe inherits the variable and loads it itself.
using System;
using System.ComponentModel;
using System.IO;
using System.Runtime.InteropServices;

namespace Nfcinit
{
    static class AntennaFile
    {
        // Written from include/nfcinit_loader.h (docs/testing.md says how).
        // generated:begin antenna-variable-csharp
        public const string Variable = "NFCINIT_ANTENNA";
        // generated:end antenna-variable-csharp
        const string Name = "ANTINTERFACE.DLL";
        const int LoadWithAlteredSearchPath = 0x00000008;

        [DllImport("kernel32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryExW(string path, IntPtr reserved, int flags);

        // Checks the file antennaPath names, or else the variable, if any,
        // and in a 32-bit process loads it; then names its full path in the
        // variable for this process (and so for the helper of a 64-bit
        // one).  A file it refuses leaves the variable as it was.  The
        // file's full path, or null.
        public static string Prepare(string antennaPath, bool sixtyFourBit)
        {
            string named = !string.IsNullOrEmpty(antennaPath)
                               ? antennaPath
                               : Environment.GetEnvironmentVariable(Variable);
            if (string.IsNullOrEmpty(named)) return null;
            string full;
            try
            {
                full = Path.GetFullPath(named);
            }
            catch (Exception error)
            {
                throw Unusable(named, "is not a path (" + error.Message + ")", error);
            }
            string wrong = Examine(full);
            if (wrong != null) throw Unusable(full, wrong, null);
            if (!string.Equals(Path.GetFileName(full), Name, StringComparison.OrdinalIgnoreCase))
                throw Unusable(full, "is not called ANTINTERFACE.DLL, the name nfcinit.dll " +
                                     "imports; name the module's own ANTINTERFACE.DLL", null);
            if (!sixtyFourBit && Environment.OSVersion.Platform == PlatformID.Win32NT &&
                LoadLibraryExW(full, IntPtr.Zero, LoadWithAlteredSearchPath) == IntPtr.Zero)
            {
                var error = new Win32Exception(Marshal.GetLastWin32Error());
                throw Unusable(full, "cannot be loaded: " + error.Message + " (error " +
                                     error.NativeErrorCode + ")", error);
            }
            Environment.SetEnvironmentVariable(Variable, full);
            return full;
        }

        static NfcinitLoadException Unusable(string path, string wrong, Exception inner)
        {
            return new NfcinitLoadException(path + " (named by " + Variable + ") " + wrong, inner);
        }

        // What is wrong with the file as the module's 32-bit DLL, from its
        // headers, as nfcinit_loader.h tells it; null when nothing is.
        static string Examine(string path)
        {
            const string use = "; use the 32-bit ANTINTERFACE.DLL";
            if (Directory.Exists(path)) return "is a folder, not a DLL" + use;
            if (!File.Exists(path))
                return "was not found; give the full path of the module's own ANTINTERFACE.DLL";
            byte[] head = new byte[4096];
            int read;
            using (var file = File.OpenRead(path)) read = file.Read(head, 0, head.Length);
            if (read < 64 || head[0] != 'M' || head[1] != 'Z') return "is not a DLL at all" + use;
            int pe = BitConverter.ToInt32(head, 0x3C);
            if (pe < 0 || pe + 24 > read || head[pe] != 'P' || head[pe + 1] != 'E' ||
                head[pe + 2] != 0 || head[pe + 3] != 0)
                return "is not a DLL at all" + use;
            int machine = BitConverter.ToUInt16(head, pe + 4);
            int characteristics = BitConverter.ToUInt16(head, pe + 22);
            if ((characteristics & 0x2000) == 0) return "is a program, not a DLL" + use;
            if (machine == 0x8664) return "is a 64-bit (x64) DLL" + use;
            if (machine != 0x014C) return "is a DLL for another machine, not 32-bit x86" + use;
            return null;
        }
    }
}
