// machine_handle.h - any protocol machine, as the pump sees it.
//
// The four machines share their operations by overloading (the concept
// TransferMachine of protocol/transfer_machine.h); HandleOf turns one of them
// into a table of plain function pointers, so that the pump is compiled once
// and a test can run it with a machine of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/transfer_machine.h"

namespace vizave {

struct MachineHandle {
  void* Self = nullptr;
  MachineIo* Io = nullptr;
  void (*Start)(void* self, std::int64_t now) = nullptr;
  void (*Input)(void* self, const std::uint8_t* data, std::size_t size,
                std::int64_t now) = nullptr;
  void (*Tick)(void* self, std::int64_t now) = nullptr;
  void (*Produce)(void* self, std::size_t room, std::int64_t now) = nullptr;
  void (*Cancel)(void* self, std::int64_t now) = nullptr;
  std::int64_t (*Deadline)(const void* self) = nullptr;
};

/// The handle of machine `m`, which must outlive it.
template <TransferMachine M>
MachineHandle HandleOf(M& m) {
  MachineHandle h;
  h.Self = &m;
  h.Io = &m.Io;
  h.Start = [](void* self, std::int64_t now) {
    Start(*static_cast<M*>(self), now);
  };
  h.Input = [](void* self, const std::uint8_t* data, std::size_t size,
               std::int64_t now) {
    Input(*static_cast<M*>(self), data, size, now);
  };
  h.Tick = [](void* self, std::int64_t now) {
    Tick(*static_cast<M*>(self), now);
  };
  h.Produce = [](void* self, std::size_t room, std::int64_t now) {
    Produce(*static_cast<M*>(self), room, now);
  };
  h.Cancel = [](void* self, std::int64_t now) {
    Cancel(*static_cast<M*>(self), now);
  };
  h.Deadline = [](const void* self) {
    return Deadline(*static_cast<const M*>(self));
  };
  return h;
}

}  // namespace vizave
