// Golden tables of a family's requests: every operation in both environments written as
// one text (address, content type, SOAP action, chosen header lines and the envelope as
// sent) and compared with a file under tests/nfse/providers/golden. With
// QUORVANE_ATUALIZAR_GOLDEN=1 in the environment the file is written instead (and the
// test fails, so that a rewrite is never taken for a pass).
#pragma once

#include <string>
#include <vector>

#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXHttpTeste.hpp"

namespace vexa::teste {

// One request as the golden table writes it: "=== ATitulo", the method and address,
// "Content-Type", "SOAPAction" and each header of ACabecalhos the request carries, a
// blank line and the body.
std::string DescreverRequisicao(const std::string& ATitulo, const TDFeHttpTeste::Requisicao& ARequisicao,
                                const std::vector<std::string>& ACabecalhos = {});
// The ABRASF version 2 name of an operation ("RecepcionarLoteRps", ...) and its answer
// element ("EnviarLoteRpsResposta", ...), written out here for the canned answers.
struct NomesABRASFv2 {
  std::string Acao, Resposta;
};
const NomesABRASFv2& NomesDe(TMetodo AMetodo);

// Compares ATexto with the golden file AArquivo, blanks at both ends aside (the first
// differing line is reported).
void ConferirGolden(const std::string& AArquivo, const std::string& ATexto);

}  // namespace vexa::teste
