/*
 * Writes recorded requests as text and checks such text against a golden file. A test joins the
 * pieces from DescreverRequisicao into one table and passes it to ConferirGolden once, since each
 * call compares or rewrites a whole file. NomesDe is a separate fixed lookup that takes no part in
 * that comparison, and its table is the only state kept between calls.
 */
#include "GoldenFamiliasSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "TestSupport.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {

std::string DescreverRequisicao(const std::string& ATitulo, const TDFeHttpTeste::Requisicao& r,
                                const std::vector<std::string>& ACabecalhos) {
  std::string t = "=== " + ATitulo + "\n" + r.Method + " " + r.URL + "\nContent-Type: " + r.MimeType +
                  "\nSOAPAction: " + r.Header("SOAPAction") + "\n";
  // The lines follow the order of ACabecalhos, not that of the request, which keeps the text
  // stable; an absent header leaves no line.
  for (const std::string& c : ACabecalhos)
    if (r.HasHeader(c)) t += c + ": " + r.Header(c) + "\n";
  return t + "\n" + r.Body + "\n\n";
}

const NomesABRASFv2& NomesDe(TMetodo AMetodo) {
  // Static because the function returns a reference into it; an operation missing here throws
  // instead of yielding empty names.
  static const std::vector<std::pair<TMetodo, NomesABRASFv2>> t = {
      {tmRecepcionar, {"RecepcionarLoteRps", "EnviarLoteRpsResposta"}},
      {tmRecepcionarSincrono, {"RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"}},
      {tmGerar, {"GerarNfse", "GerarNfseResposta"}},
      {tmConsultarLote, {"ConsultarLoteRps", "ConsultarLoteRpsResposta"}},
      {tmConsultarNFSePorFaixa, {"ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"}},
      {tmConsultarNFSePorRps, {"ConsultarNfsePorRps", "ConsultarNfseRpsResposta"}},
      {tmConsultarNFSeServicoPrestado, {"ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"}},
      {tmConsultarNFSeServicoTomado, {"ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"}},
      {tmCancelarNFSe, {"CancelarNfse", "CancelarNfseResposta"}},
      {tmSubstituirNFSe, {"SubstituirNfse", "SubstituirNfseResposta"}},
  };
  for (const auto& [m, n] : t)
    if (m == AMetodo) return n;
  throw std::logic_error("operação fora da tabela");
}

void ConferirGolden(const std::string& AArquivo, const std::string& ATexto) {
  const auto caminho = testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
  const char* atualizar = std::getenv("QUORVANE_ATUALIZAR_GOLDEN");
  if (atualizar != nullptr && std::string(atualizar) == "1") {
    testsupport::WriteFile(caminho, ATexto);
    ADD_FAILURE() << "golden file written: " << caminho.string();
    return;
  }
  const std::string esperado = Trim(testsupport::ReadFile(caminho)), obtido = Trim(ATexto);
  if (esperado == obtido) return;
  std::istringstream a(esperado), b(obtido);
  std::string la, lb;
  int linha = 0;
  for (;;) {
    ++linha;
    const bool fa = !std::getline(a, la), fb = !std::getline(b, lb);
    if (fa && fb) break;
    if (fa || fb || la != lb) {
      ADD_FAILURE() << AArquivo << ", line " << linha << "\nexpected: " << (fa ? "<end>" : la)
                    << "\n     got: " << (fb ? "<end>" : lb);
      return;
    }
  }
  ADD_FAILURE() << AArquivo << " differs (line ends)";
}

}  // namespace vexa::teste
