// Cases found reviewing the shared routines, the data files and the local
// screen emulation against what the door must do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data_test_dir.h"
#include "data/data_files.h"
#include "host/dos_file.h"
#include "host/exit.h"

namespace {

using datatest::Bytes;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

class ReadOnlyDataFile : public datatest::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
  }
};

// The data files are opened for reading and writing; one the door may not
// write ends it at once (access denied), before the caller picks a booth
// whose vote could not be written.
TEST_F(ReadOnlyDataFile, OpeningItEndsTheDoorAtOnce) {
  for (const char* name : {"PLARK.DAT", "PLARK.ASW", "PLARK.USR"}) {
    SCOPED_TRACE(name);
    const Bytes before(2560, 0x42);
    WriteFileBytes(name, before);
    ::chmod(name, 0444);
    EXPECT_EQ(datatest::ExitCodeAsNobody([&] {
                host::DosFile file;
                data::OpenOrCreate(file, name, 512);
              }),
              5);
    EXPECT_EQ(ReadFileBytes(name), before);
  }
}

}  // namespace
