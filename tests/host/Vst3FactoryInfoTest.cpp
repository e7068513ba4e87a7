// Reads the VST3 module's factory information the way non-JUCE hosts do: load the shared
// object, call its entry point and ask the factory. This is where hosts find the vendor's
// name, web address and e-mail.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

// Outside an anonymous namespace: the compiler must not assume it sees every implementation of
// the interface (the real one lives in the loaded module).
namespace vst3abi
{
// The first methods of Steinberg::IPluginFactory and its PFactoryInfo record, as the VST3
// interfaces define them (a plain C++ vtable, so a host needs no SDK to read them).
struct FactoryInfo
{
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

struct PluginFactory
{
    virtual int32_t queryInterface (const char*, void**) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
    virtual int32_t getFactoryInfo (FactoryInfo*) = 0;
};
} // namespace vst3abi

namespace
{
using vst3abi::FactoryInfo;
using vst3abi::PluginFactory;

juce::String moduleOf (const char* bundlePath)
{
    const auto* chosen = std::getenv ("TARVO2_VST3_BUNDLE");
    const juce::File bundle (chosen != nullptr && *chosen != 0 ? chosen : bundlePath);
    return bundle.getChildFile ("Contents/x86_64-linux/Tarvo2.so").getFullPathName();
}
} // namespace

TEST (Vst3Module, FactoryNamesVendorWebAddressAndEmail)
{
    auto* handle = dlopen (moduleOf (TARVO2_VST3_BUNDLE).toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using Entry = bool (*) (void*);
    using Exit = bool (*)();
    using FactoryFunction = PluginFactory*();
    using GetFactory = FactoryFunction*;
    auto moduleEntry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<Exit> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    ASSERT_TRUE (moduleEntry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    FactoryInfo info {};
    EXPECT_EQ (factory->getFactoryInfo (&info), 0);
    EXPECT_STREQ (info.vendor, "Norvale");
    EXPECT_STREQ (info.url, "https://norvale.audio");
    EXPECT_STREQ (info.email, "support@norvale.audio");
    factory->release();

    EXPECT_TRUE (moduleExit());
    dlclose (handle);
}
