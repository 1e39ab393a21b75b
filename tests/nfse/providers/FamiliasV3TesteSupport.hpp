// What the tests of the version 3 dialect families (Ginfes, ISSFortaleza, ISSSJP,
// SpeedGov) share: their six operations, the answers inside the operation's answer, the
// message as the service reads it from its element, golden files and xmllint.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste::v3 {

// The six operations of the component these families offer (no unitary send).
inline std::vector<OperacaoComponente> Operacoes() {
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The row of AMetodo in a family's table of operations.
template <class TLinha>
const TLinha& LinhaDe(const std::vector<TLinha>& ATabela, TMetodo AMetodo) {
  for (const TLinha& l : ATabela)
    if (l.Metodo == AMetodo) return l;
  throw std::logic_error("operação fora da tabela");
}

// "<AOperacao>Response" declaring "ns1" with AServico, holding AResposta escaped in
// "return" (the answer as the services send it).
inline std::string RespostaReturn(const std::string& AOperacao, const std::string& AServico,
                                  const std::string& AResposta) {
  return "<ns1:" + AOperacao + "Response xmlns:ns1=\"" + AServico + "\"><return>" + EscaparTextoXml(AResposta) +
         "</return></ns1:" + AOperacao + "Response>";
}

// The text of the element ATag inside the body element of the request, as the service
// reads it (escaped text or CDATA decoded); "(sem <tag>)" without one.
inline std::string TextoDoElemento(const std::string& AEnvelope, const std::string& ATag) {
  TVexaXmlDocument d;
  d.LoadFromXml(AEnvelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* op = body && body->Childrens().Count() > 0 ? body->Childrens().Item(0) : nullptr;
  const TVexaXmlNode* e = op ? op->Childrens().FindAnyNs(ATag) : nullptr;
  return e ? e->Content() : "(sem " + ATag + ")";
}

inline std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// xmllint's verdict on AXml against the schema file ASchema ("" when valid).
inline std::string ErrosSchema(const std::filesystem::path& APasta, const std::filesystem::path& ASchema,
                               const std::string& AXml) {
  const auto arquivo = APasta / "mensagem.xml";
  testsupport::WriteFile(arquivo, AXml);
  return testsupport::ValidarContraSchema(ASchema, arquivo);
}

// Whether AXml is well-formed, as libxml2 reads it.
inline bool BemFormado(const std::string& AXml) {
  try {
    TVexaXmlDocument d;
    d.LoadFromXml(AXml);
    return d.Root() != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vexa::teste::v3
