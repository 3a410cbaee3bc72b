// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#include "seccomp_filter_p.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Refuses call when its first argument lies in [low, high]. libseccomp compares an
// argument once per rule, so a range is cut into aligned blocks, one masked comparison each.
bool refuseRange(scmp_filter_ctx filter, int call, quint64 low, quint64 high)
{
    while (low <= high) {
        quint64 size = 1;
        while ((low & (size * 2 - 1)) == 0 && low + (size * 2 - 1) <= high && size < (quint64(1) << 32))
            size *= 2;
        if (!refuse(filter, call, EPERM, {SCMP_A0(SCMP_CMP_MASKED_EQ, ~(size - 1), low)}))
            return false;
        if (low + size - 1 == high)
            break;
        low += size;
    }
    return true;
}

// Refuses call unless its first argument, a pid as a 32-bit register holds it, is one of allowed.
bool refuseAllBut(scmp_filter_ctx filter, int call, std::vector<quint64> allowed)
{
    std::sort(allowed.begin(), allowed.end());
    allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
    quint64 low = 0;
    for (const quint64 value : allowed) {
        if (value > low && !refuseRange(filter, call, low, value - 1))
            return false;
        low = value + 1;
    }
    // Bits above the 32 of a pid_t are refused as a whole, whatever the kernel would make of them.
    return (low > 0xffffffffu || refuseRange(filter, call, low, 0xffffffffu))
        && refuse(filter, call, EPERM, {SCMP_A0(SCMP_CMP_GT, 0xffffffffu)});
}

bool confineSignals(scmp_filter_ctx filter)
{
    const pid_t self = getpid();
    // kill(0) and kill(-pid) reach the child's own group only while it leads one, as the
    // engine's child does; any other target, -1 included, is refused.
    bool built = refuseAllBut(filter, SCMP_SYS(kill), {intArgument(self), 0, intArgument(-self)});
    for (const int call : {SCMP_SYS(tkill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
        built = built && refuseAllBut(filter, call, {intArgument(self)});
    built = built && refuse(filter, SCMP_SYS(pidfd_send_signal), EPERM);
    // A file's owner gets a signal when the file is ready (O_ASYNC): no owner but the child.
    for (const int command : {F_SETOWN, F_SETOWN_EX})
        built = built && refuse(filter, SCMP_SYS(fcntl), EPERM, {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command))});
    for (const unsigned long request : {FIOSETOWN, SIOCSPGRP})
        built = built && refuse(filter, SCMP_SYS(ioctl), EPERM, {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(request))});
    return built;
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
    // The rules as a binary tree rather than a list: loading a filter, the kernel runs it
    // once for every system call number (its cache of calls always allowed), in every child.
    // The same rules either way: a libseccomp without the attribute keeps the list.
    seccomp_attr_set(context, SCMP_FLTATR_CTL_OPTIMIZE, 2);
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
                // Another process's descriptors, which a pidfd of the same user would hand over.
                SCMP_SYS(pidfd_getfd)});
    if (options.confineSignals)
        built = built && confineSignals(context);
    return built && seccomp_load(context) == 0;
}

int SeccompFilter::installStartCounter()
{
    Filter filter(seccomp_init(SCMP_ACT_ALLOW), &seccomp_release);
    if (!filter)
        return -1;
    scmp_filter_ctx context = filter.get();
    // The first filter refuses other architectures' calls; this one would kill for them.
    if (seccomp_attr_set(context, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ALLOW) != 0)
        return -1;
    for (const int call : {SCMP_SYS(clone), SCMP_SYS(fork), SCMP_SYS(vfork)}) {
        if (seccomp_rule_add(context, SCMP_ACT_NOTIFY, call, 0) != 0)
            return -1;
    }
    // A listener of the plug-in's own would take the starts from the supervisor's.
    if (seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 1,
                         SCMP_A1(SCMP_CMP_MASKED_EQ, scmp_datum_t(SECCOMP_FILTER_FLAG_NEW_LISTENER),
                                 scmp_datum_t(SECCOMP_FILTER_FLAG_NEW_LISTENER)))
        != 0)
        return -1;
    if (seccomp_load(context) != 0)
        return -1;
    return seccomp_notify_fd(context);
}

SeccompFilter::Answer SeccompFilter::answerStart(int listener, bool allow)
{
    seccomp_notif *request = nullptr;
    seccomp_notif_resp *response = nullptr;
    if (seccomp_notify_alloc(&request, &response) != 0)
        return Answer::Failed;
    Answer answer = Answer::Gone;
    // A start that a signal interrupted between the poll and here is gone (the kernel makes
    // it again): nothing to answer, and nothing wrong with the listener.
    if (seccomp_notify_receive(listener, request) == 0) {
        response->id = request->id;
        response->val = 0;
        // The call goes on as it was made: only whether it may is decided here, from a
        // count, never from its arguments, which the caller could change meanwhile.
        response->error = allow ? 0 : -EAGAIN;
        response->flags = allow ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
        // Refused, or answered to a caller that was interrupted meanwhile: not a start.
        answer = seccomp_notify_respond(listener, response) == 0 && allow ? Answer::Allowed : Answer::Gone;
    }
    seccomp_notify_free(request, response);
    return answer;
}

} // namespace LumoPluginHost
