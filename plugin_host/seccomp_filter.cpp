// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "seccomp_filter_p.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/if_ether.h>

namespace LumoPluginHost {

namespace {

using Filter = std::unique_ptr<void, decltype(&seccomp_release)>;

// One rule: the call fails with error when every comparison holds.
bool refuse(scmp_filter_ctx filter, int call, int error, std::initializer_list<scmp_arg_cmp> when = {})
{
    const std::vector<scmp_arg_cmp> comparisons(when);
    return seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(error), call, unsigned(comparisons.size()),
               comparisons.empty() ? nullptr : comparisons.data())
        == 0;
}

bool refuseAll(scmp_filter_ctx filter, std::initializer_list<int> calls, int error = EPERM)
{
    for (const int call : calls) {
        if (!refuse(filter, call, error))
            return false;
    }
    return true;
}

// An int argument as a caller's register holds it: zero-extended by a 32-bit move.
scmp_datum_t intArgument(int value)
{
    return scmp_datum_t(uint32_t(value));
}

// libseccomp compares an argument once per rule, so "none of these targets" cannot be a
// refusing rule under a filter that allows by default. Signals get a second filter, which
// refuses by default and allows every other call; the kernel applies the stricter of two.
bool loadSignalFilter()
{
    Filter filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)), &seccomp_release);
    if (!filter)
        return false;
    scmp_filter_ctx context = filter.get();
    if (seccomp_attr_set(context, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)) != 0
        || seccomp_attr_set(context, SCMP_FLTATR_CTL_OPTIMIZE, 2) != 0)
        return false;
    const int signalling[] = {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo),
        SCMP_SYS(rt_tgsigqueueinfo), SCMP_SYS(pidfd_send_signal)};
    // Above every call number the kernel has; a number beyond fails with EPERM.
    constexpr int callNumbers = 1024;
    for (int call = 0; call < callNumbers; ++call) {
        if (std::find(std::begin(signalling), std::end(signalling), call) == std::end(signalling)
            && seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 0) != 0)
            return false;
    }
    const pid_t self = getpid();
    const auto allow = [context](int call, scmp_datum_t target) {
        return seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, target)) == 0;
    };
    // kill(0) and kill(-pid) reach the child's own group only while it leads one, as the
    // engine's child does; -pid as a 32-bit move leaves it and as a sign extension does.
    bool built = allow(SCMP_SYS(kill), intArgument(self)) && allow(SCMP_SYS(kill), 0)
        && allow(SCMP_SYS(kill), intArgument(-self)) && allow(SCMP_SYS(kill), scmp_datum_t(qint64(-self)));
    for (const int call : {SCMP_SYS(tkill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
        built = built && allow(call, intArgument(self));
    return built && seccomp_load(context) == 0;
}

bool refuseSockets(scmp_filter_ctx filter)
{
    // Unix sockets stay (Qt and the engine use them); the internet and raw packets do not.
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair)}) {
        for (const int family : {AF_INET, AF_INET6, AF_PACKET}) {
            if (!refuse(filter, call, EPERM, {SCMP_A0(SCMP_CMP_EQ, intArgument(family))}))
                return false;
        }
        // The type's low bits, whatever SOCK_CLOEXEC or SOCK_NONBLOCK are or'ed in.
        if (!refuse(filter, call, EPERM, {SCMP_A1(SCMP_CMP_MASKED_EQ, 0xf, SOCK_RAW)}))
            return false;
    }
    return true;
}

bool refuseNewNamespaces(scmp_filter_ctx filter)
{
    // On x86-64 and most others the flags are clone's first argument.
    for (const int flag : {CLONE_NEWNS, CLONE_NEWCGROUP, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER,
             CLONE_NEWPID, CLONE_NEWNET}) {
        if (!refuse(filter, SCMP_SYS(clone), EPERM, {SCMP_A0(SCMP_CMP_MASKED_EQ, scmp_datum_t(flag), scmp_datum_t(flag))}))
            return false;
    }
    return refuse(filter, SCMP_SYS(clone3), ENOSYS);
}

} // namespace

bool SeccompFilter::available()
{
    return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0 && seccomp_api_get() >= 1;
}

bool SeccompFilter::install(const Options &options)
{
    Filter filter(seccomp_init(SCMP_ACT_ALLOW), &seccomp_release);
    if (!filter)
        return false;
    scmp_filter_ctx context = filter.get();
    // Calls of another architecture (int 0x80, x32) would pass by the rules: refused too.
    if (seccomp_attr_set(context, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)) != 0)
        return false;
    bool built = refuseAll(context, {SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)});
    if (!options.allowPtrace)
        built = built && refuseAll(context, {SCMP_SYS(ptrace)});
    built = built && refuseSockets(context) && refuseNewNamespaces(context)
        && refuseAll(context,
            {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register),
                SCMP_SYS(mount), SCMP_SYS(umount2), SCMP_SYS(fsopen), SCMP_SYS(fsmount), SCMP_SYS(fsconfig),
                SCMP_SYS(fspick), SCMP_SYS(move_mount), SCMP_SYS(open_tree), SCMP_SYS(mount_setattr),
                SCMP_SYS(pivot_root), SCMP_SYS(chroot), SCMP_SYS(unshare), SCMP_SYS(setns), SCMP_SYS(bpf),
                SCMP_SYS(init_module), SCMP_SYS(finit_module), SCMP_SYS(delete_module), SCMP_SYS(kexec_load),
                SCMP_SYS(kexec_file_load),
                // A root child runs under another real uid, which bounds its processes: it keeps it.
                SCMP_SYS(setuid), SCMP_SYS(setreuid), SCMP_SYS(setresuid)});
    return built && seccomp_load(context) == 0 && (!options.confineSignals || loadSignalFilter());
}

} // namespace LumoPluginHost
