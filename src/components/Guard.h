#pragma once

// Every event handler and slot the program connects runs inside Guarded(): what it throws goes
// to the installed exception sink (the error handler, TErrorHandler::Install) instead of
// unwinding through Qt's own frames, which Qt does not allow. Exceptions never pass a guard.
//
//   Guarded([&] { DoWork(); }, this);                          // around a piece of code
//   KV_GUARD(this, DoWork());                                  // the same, shorter
//   ConnectGuarded(button, &QPushButton::clicked, this, &TForm::onAcceptClicked);
//   ConnectGuarded(button, &QPushButton::clicked, this, [this] { ... });

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// Receives an exception caught by a guard, with the object whose handler raised it (may be null).
using TExceptionSink = std::function<void(QObject *sender, std::exception_ptr error)>;

// Installs the sink (an empty function restores the default: log and a plain message box).
void SetExceptionSink(TExceptionSink sink);

// Hands the exception currently being handled to the sink. Call only inside a catch block.
// Never throws: an exception thrown by the sink itself is logged and dropped.
void HandleCurrentException(QObject *sender = nullptr) noexcept;

template <class F> void Guarded(F &&f, QObject *sender = nullptr) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        HandleCurrentException(sender);
    }
}

#define KV_GUARD(sender, ...) ::Guarded([&] { __VA_ARGS__; }, (sender))

namespace KvGuardDetail {
// Calls f with the signal's arguments when it takes them, otherwise with none.
template <class F, class... Args> void InvokeTrimmed(F &f, Args &&...args)
{
    if constexpr (std::is_invocable_v<F &, Args...>)
        std::invoke(f, std::forward<Args>(args)...);
    else
        std::invoke(f);
}
} // namespace KvGuardDetail

// Connects a signal to a member function of context, run inside a guard. The slot takes the
// signal's arguments or none.
template <class Sender, class Signal, class Receiver, class SlotClass, class R, class... SlotArgs,
    std::enable_if_t<std::is_base_of_v<SlotClass, Receiver>, int> = 0>
QMetaObject::Connection ConnectGuarded(const Sender *sender, Signal signal, Receiver *context,
    R (SlotClass::*slot)(SlotArgs...), Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, context,
        [context, slot](auto &&...args) {
            Guarded(
                [&] {
                    if constexpr (sizeof...(SlotArgs) == 0)
                        (context->*slot)();
                    else
                        (context->*slot)(std::forward<decltype(args)>(args)...);
                },
                context);
        },
        type);
}

// Connects a signal to a function object run inside a guard; the context ends the connection
// when destroyed and is the sender given to the sink.
template <class Sender, class Signal, class F,
    std::enable_if_t<!std::is_member_function_pointer_v<std::decay_t<F>>, int> = 0>
QMetaObject::Connection ConnectGuarded(const Sender *sender, Signal signal, QObject *context, F &&f,
    Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, context,
        [context, fn = std::forward<F>(f)](auto &&...args) mutable {
            Guarded(
                [&] { KvGuardDetail::InvokeTrimmed(fn, std::forward<decltype(args)>(args)...); },
                context);
        },
        type);
}
