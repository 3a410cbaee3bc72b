// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// The host-side interfaces as plug-ins declare them: implemented by the host, only
// called and converted by the plug-in. A host may include this header or declare them
// itself in any of the forms below.
//
// Run-time type identity: the host's objects are converted inside the plug-in by the
// run-time checked conversion of the Itanium C++ ABI (see ConvertHostObject). libstdc++'s
// run-time compares type_info by mangled name, so the conversion holds between a host
// and a plug-in loaded with local symbol binding and hidden visibility. No interface
// symbol is exported.
//
// What a host declares. Host and plug-in declare the three host-side interfaces apart,
// and the module calls them by vtable slot (Itanium C++ ABI: a virtual destructor takes
// two slots, every other operation one). The module serves a host whose declarations
// keep these rules:
//  - IAbstractResourceManager: GetName, with no parameter and returning std::string,
//    is its first virtual operation (slot 0). Nothing after it is called. With a
//    destructor declared first, the plug-in's GetName call runs that destructor and
//    reads a string never returned: memory is corrupted.
//  - ITarnManager: positions 0 and 1 are one virtual destructor and one other operation,
//    in either order, declared in ITarnManager itself or inherited from
//    IAbstractResourceManager; positions 2 to 59 follow, and the getter at position N
//    (all but 9, 20 and 21) takes no parameter and returns a pointer. The getter at
//    position N is then slot N + 1 of the ITarnManager part. Allowed forms:
//
//      // beside IAbstractResourceManager (a sibling base), destructor first ...
//      class ITarnManager { public: virtual ~ITarnManager(); virtual X *Op1(); virtual A *Get2(); ... };
//      // ... or the other operation first
//      class ITarnManager { public: virtual X *Op0(); virtual ~ITarnManager(); virtual A *Get2(); ... };
//      // derived (also through a virtual base): GetName and the destructor inherited as positions 0 and 1
//      class IAbstractResourceManager { public: virtual std::string GetName() = 0; virtual ~IAbstractResourceManager(); };
//      class ITarnManager : public IAbstractResourceManager { public: virtual A *Get2(); ... };
//      // derived from a base that has GetName only: the destructor is position 1
//      class IAbstractResourceManager { public: virtual std::string GetName() = 0; };
//      class ITarnManager : public IAbstractResourceManager { public: virtual ~ITarnManager(); virtual A *Get2(); ... };
//
//    Not served: positions 0 and 1 without a virtual destructor, or with more than two
//    operations before the first getter (the getters would stand one slot off, and the
//    plug-in would get other parts or call past the vtable).
//  - IDeviceFunctionManager: any polymorphic class; it is only converted and handed on.
//  - Like every interface of the contract, IAbstractResourceManager holds no data
//    members. (With a data member, a virtual IAbstractResourceManager base would no
//    longer be ITarnManager's primary base in the derived form, and the getters would
//    move.)
//  - The host's concrete class may combine these interfaces in any way that C++ allows,
//    virtual bases and deeper hierarchies included: the conversion follows the complete
//    object's own run-time type information. Each target interface must be a public,
//    unambiguous base of it; otherwise the conversion answers null, as it does for an
//    object that is not of the target interface whatever name it reports.
//  - The class names are exactly those of the contract (LumoPluginAPI::ITarnManager, ...):
//    type identity is by name. In another namespace nothing converts: the plug-in finds
//    no main manager, fills nothing and says nothing.
// LumoPluginTestKit/host_declaration_check.h checks most of these in a host's own tests
// without calling anything (HostDeclarationProblem).

#include <string>
#include <type_traits>
#include <typeinfo>

namespace LumoPluginAPI {

/**
 * One of the host's resource managers. GetName stays at position 0, where every
 * host expects it; the virtual destructor comes after it so that a host may still
 * delete its managers through this interface. A plug-in never does.
 */
class IAbstractResourceManager
{
public:
    /** 0: the manager's name, compared byte for byte. */
    virtual std::string GetName() = 0;
    /** 1 */ virtual ~IAbstractResourceManager() {}
};

/** Opaque object of the host, as returned by the main manager's getter at Position. */
template <int Position>
struct TarnPart;

/**
 * The host's main manager, found as the resource manager "TarnPluginManager" and
 * reached by a checked conversion from it. The module declares it without a base
 * (the sibling form), with its virtual destructor at position 0; positions 1, 9, 20
 * and 21 are operations of the host that plug-ins never call, reserved here with
 * bodies so that a host need not implement them. Each getter at position N takes
 * nothing and returns a TarnPart<N> pointer. A host may declare it in any of the
 * forms listed at the top of this file, the derived form included.
 */
class ITarnManager
{
public:
    /** 0 */ virtual ~ITarnManager() {}
    /** 1 */ virtual void *ReservedOperation1() { return nullptr; }
    /** 2 */ virtual TarnPart<2> *GetPart2() = 0;
    /** 3 */ virtual TarnPart<3> *GetPart3() = 0;
    /** 4 */ virtual TarnPart<4> *GetPart4() = 0;
    /** 5 */ virtual TarnPart<5> *GetPart5() = 0;
    /** 6 */ virtual TarnPart<6> *GetPart6() = 0;
    /** 7 */ virtual TarnPart<7> *GetPart7() = 0;
    /** 8 */ virtual TarnPart<8> *GetPart8() = 0;
    /** 9 */ virtual void *ReservedOperation9() { return nullptr; }
    /** 10 */ virtual TarnPart<10> *GetPart10() = 0;
    /** 11 */ virtual TarnPart<11> *GetPart11() = 0;
    /** 12 */ virtual TarnPart<12> *GetPart12() = 0;
    /** 13 */ virtual TarnPart<13> *GetPart13() = 0;
    /** 14 */ virtual TarnPart<14> *GetPart14() = 0;
    /** 15 */ virtual TarnPart<15> *GetPart15() = 0;
    /** 16 */ virtual TarnPart<16> *GetPart16() = 0;
    /** 17 */ virtual TarnPart<17> *GetPart17() = 0;
    /** 18 */ virtual TarnPart<18> *GetPart18() = 0;
    /** 19 */ virtual TarnPart<19> *GetPart19() = 0;
    /** 20 */ virtual void *ReservedOperation20() { return nullptr; }
    /** 21 */ virtual void *ReservedOperation21() { return nullptr; }
    /** 22 */ virtual TarnPart<22> *GetPart22() = 0;
    /** 23 */ virtual TarnPart<23> *GetPart23() = 0;
    /** 24 */ virtual TarnPart<24> *GetPart24() = 0;
    /** 25 */ virtual TarnPart<25> *GetPart25() = 0;
    /** 26 */ virtual TarnPart<26> *GetPart26() = 0;
    /** 27 */ virtual TarnPart<27> *GetPart27() = 0;
    /** 28 */ virtual TarnPart<28> *GetPart28() = 0;
    /** 29 */ virtual TarnPart<29> *GetPart29() = 0;
    /** 30 */ virtual TarnPart<30> *GetPart30() = 0;
    /** 31 */ virtual TarnPart<31> *GetPart31() = 0;
    /** 32 */ virtual TarnPart<32> *GetPart32() = 0;
    /** 33 */ virtual TarnPart<33> *GetPart33() = 0;
    /** 34 */ virtual TarnPart<34> *GetPart34() = 0;
    /** 35 */ virtual TarnPart<35> *GetPart35() = 0;
    /** 36 */ virtual TarnPart<36> *GetPart36() = 0;
    /** 37 */ virtual TarnPart<37> *GetPart37() = 0;
    /** 38 */ virtual TarnPart<38> *GetPart38() = 0;
    /** 39 */ virtual TarnPart<39> *GetPart39() = 0;
    /** 40 */ virtual TarnPart<40> *GetPart40() = 0;
    /** 41 */ virtual TarnPart<41> *GetPart41() = 0;
    /** 42 */ virtual TarnPart<42> *GetPart42() = 0;
    /** 43 */ virtual TarnPart<43> *GetPart43() = 0;
    /** 44 */ virtual TarnPart<44> *GetPart44() = 0;
    /** 45 */ virtual TarnPart<45> *GetPart45() = 0;
    /** 46 */ virtual TarnPart<46> *GetPart46() = 0;
    /** 47 */ virtual TarnPart<47> *GetPart47() = 0;
    /** 48 */ virtual TarnPart<48> *GetPart48() = 0;
    /** 49 */ virtual TarnPart<49> *GetPart49() = 0;
    /** 50 */ virtual TarnPart<50> *GetPart50() = 0;
    /** 51 */ virtual TarnPart<51> *GetPart51() = 0;
    /** 52 */ virtual TarnPart<52> *GetPart52() = 0;
    /** 53 */ virtual TarnPart<53> *GetPart53() = 0;
    /** 54 */ virtual TarnPart<54> *GetPart54() = 0;
    /** 55 */ virtual TarnPart<55> *GetPart55() = 0;
    /** 56 */ virtual TarnPart<56> *GetPart56() = 0;
    /** 57 */ virtual TarnPart<57> *GetPart57() = 0;
    /** 58 */ virtual TarnPart<58> *GetPart58() = 0;
    /** 59 */ virtual TarnPart<59> *GetPart59() = 0;
};

/**
 * The positions of the 55 getters of ITarnManager, for code that handles them
 * one by one: LUMO_TARN_GETTER_POSITIONS(X) expands X(N) for each, in order.
 */
// clang-format off
#define LUMO_TARN_GETTER_POSITIONS(X) \
    X(2) X(3) X(4) X(5) X(6) X(7) X(8) \
    X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) \
    X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) \
    X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) \
    X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) \
    X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59)
// clang-format on

/** TarnGetter<N>::get is the getter at position N; undefined for positions that hold no getter. */
template <int Position>
struct TarnGetter;

/// @cond INTERNAL
#define LUMO_DEFINE_TARN_GETTER(N) \
    template <> \
    struct TarnGetter<N> \
    { \
        static constexpr TarnPart<N> *(ITarnManager::*get)() = &ITarnManager::GetPart##N; \
    };
LUMO_TARN_GETTER_POSITIONS(LUMO_DEFINE_TARN_GETTER)
#undef LUMO_DEFINE_TARN_GETTER
/// @endcond

} // namespace LumoPluginAPI

namespace DeviceFuncLogical {

/** The host's device-function manager, found as the resource manager "DeviceFunction"; only handed on. */
class IDeviceFunctionManager
{
public:
    /** 0 */ virtual ~IDeviceFunctionManager() {}
};

} // namespace DeviceFuncLogical

namespace LumoPluginAPI {

/**
 * The run-time checked conversion behind ConvertHostObject: object, whose static type
 * is source, converted to target, or null. Asks the run-time with no hint taken from
 * how this library declares the two classes.
 */
void *ConvertHostObjectByType(void *object, const std::type_info &source, const std::type_info &target);

/**
 * The checked conversion of a host object from one host-side interface to another:
 * null for null, the target part when the complete object implements the target
 * (derived class or sibling base), null otherwise. The answer depends only on the
 * host's own class hierarchy, never on how the plug-in declares these interfaces.
 */
template <typename Target, typename Source>
Target *ConvertHostObject(Source *object)
{
    static_assert(std::is_polymorphic<Source>::value && std::is_polymorphic<Target>::value,
                  "host objects are converted between polymorphic interfaces");
    return static_cast<Target *>(ConvertHostObjectByType(object, typeid(Source), typeid(Target)));
}

} // namespace LumoPluginAPI
