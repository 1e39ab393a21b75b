/*
 * Hands calls from worker threads to the thread that owns a queue. Synchronize queues a call and
 * blocks; CheckSynchronize, in the owner, takes the calls out in order, runs them and wakes the
 * waiters. One mutex guards the queue, and the end of the owner thread releases whoever still
 * waits.
 */
#include "VexaMailSync.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace vexa {

namespace {

struct Pedido {
  std::function<void()> chamada;
  // Set while executado stays false when the owner ended first; Synchronize then returns false.
  bool feito = false;
  bool executado = false;
  std::exception_ptr erro;
};

}  // namespace

class TSyncTarget {
public:
  std::mutex mutex;
  std::condition_variable sinal;  // a call arrived, a call was done, or the thread ended
  std::deque<std::shared_ptr<Pedido>> fila;
  bool encerrado = false;
  std::thread::id dono = std::this_thread::get_id();

  // The thread ends: calls still waiting are released without being run.
  void Encerrar() {
    std::lock_guard<std::mutex> lk(mutex);
    encerrado = true;
    for (auto& p : fila) p->feito = true;
    fila.clear();
    sinal.notify_all();
  }
};

namespace {

struct Portador {
  // Shared, because a worker may still hold the target after its thread has gone.
  std::shared_ptr<TSyncTarget> alvo = std::make_shared<TSyncTarget>();
  ~Portador() { alvo->Encerrar(); }
};

thread_local Portador tlPortador;

}  // namespace

std::shared_ptr<TSyncTarget> CurrentSyncTarget() { return tlPortador.alvo; }

bool Synchronize(const std::shared_ptr<TSyncTarget>& ATarget, const std::function<void()>& ACall) {
  if (!ATarget) return false;
  if (ATarget->dono == std::this_thread::get_id()) {
    ACall();
    return true;
  }
  auto p = std::make_shared<Pedido>();
  p->chamada = ACall;
  std::unique_lock<std::mutex> lk(ATarget->mutex);
  // Checked under the mutex that Encerrar takes, since a call queued after it would wait forever.
  if (ATarget->encerrado) return false;
  ATarget->fila.push_back(p);
  ATarget->sinal.notify_all();
  ATarget->sinal.wait(lk, [&] { return p->feito; });
  if (p->erro) std::rethrow_exception(p->erro);
  return p->executado;
}

int CheckSynchronize(int ATimeoutMs) {
  TSyncTarget& alvo = *tlPortador.alvo;
  std::unique_lock<std::mutex> lk(alvo.mutex);
  if (alvo.fila.empty() && ATimeoutMs > 0)
    alvo.sinal.wait_for(lk, std::chrono::milliseconds(ATimeoutMs), [&] { return !alvo.fila.empty(); });
  int n = 0;
  while (!alvo.fila.empty()) {
    std::shared_ptr<Pedido> p = alvo.fila.front();
    alvo.fila.pop_front();
    // Unlocked while the call runs, so that other workers can queue theirs meanwhile; this loop
    // runs those too.
    lk.unlock();
    try {
      p->chamada();
    } catch (...) {
      p->erro = std::current_exception();
    }
    lk.lock();
    p->executado = true;
    p->feito = true;
    ++n;
    alvo.sinal.notify_all();
  }
  return n;
}

}  // namespace vexa
