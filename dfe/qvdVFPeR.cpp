/*
 * Fills a payment request or answer object from XML text. Each LerXml takes the text from the
 * reader's Arquivo, clears the target, loads the text with Carregar and copies the fields by
 * element name. The answer readers then pass the same text to IntegradorResposta for the header.
 * Two of them first test for a text without the integrator's elements and keep such a text whole
 * in one field.
 */
#include "qvdVFPeR.hpp"

#include "VexaUtil.Strings.hpp"
#include "qvdVFPe.hpp"

namespace vexa {

namespace {

// An answer that is not XML of the integrator: neither a "retorno" element nor the header.
bool SemElementos(const std::string& AXML) {
  // Upper-cased so that "retorno" and "Retorno" both match. This is a plain text search, not a
  // parse: either word anywhere is enough, and an empty text counts as having no elements.
  std::string s = UpperCase(AXML);
  return s.find("RETORNO") == std::string::npos && s.find("INTEGRADOR") == std::string::npos;
}

}  // namespace

void TVFPeReader::Carregar(const std::string& AXML) {
  FLeitor.Arquivo = AXML;
  FLeitor.Grupo = AXML;
}

bool TEnviarPagamentoR::LerXml() {
  const std::string xml = FLeitor.Arquivo;
  FTarget.Clear();
  Carregar(xml);
  // Converted by hand so that a blank identifier becomes 0 without reaching StrToInt; " 15 " is
  // trimmed and gives 15.
  std::string id = Trim(Texto("identificador"));
  FTarget.Identificador = id.empty() ? 0 : StrToInt(id);
  FTarget.ChaveAcessoValidador = Texto("chaveAcessoValidador");
  FTarget.ChaveRequisicao = Texto("chaveRequisicao");
  FTarget.Estabelecimento = Texto("Estabelecimento");
  FTarget.CNPJ = Texto("CNPJ");
  FTarget.SerialPOS = Texto("SerialPOS");
  FTarget.IcmsBase = Decimal("IcmsBase");
  FTarget.ValorTotalVenda = Decimal("ValorTotalVenda");
  return true;
}

bool TRespostaPagamentoR::LerXml() {
  const std::string xml = FLeitor.Arquivo;
  FTarget.Clear();
  Carregar(xml);
  FTarget.IDPagamento = Inteiro("IDPagamento");
  FTarget.Mensagem = Texto("Mensagem");
  FTarget.StatusPagamento = Texto("StatusPagamento");
  FTarget.Retorno = Texto("retorno");
  // Must follow the Clear above, which resets IntegradorResposta together with the other fields.
  FTarget.IntegradorResposta.LerResposta(xml);
  return true;
}

bool TRespostaStatusPagamentoR::LerXml() {
  const std::string xml = FLeitor.Arquivo;
  FTarget.Clear();
  // Clear has already run, so this early return leaves the header in its cleared state and only
  // Retorno filled.
  if (SemElementos(xml)) {
    FTarget.Retorno = xml;
    return true;
  }
  Carregar(xml);
  FTarget.Retorno = Texto("retorno");
  FTarget.IntegradorResposta.LerResposta(xml);
  return true;
}

bool TRespostaVerificarStatusValidadorR::LerXml() {
  const std::string xml = FLeitor.Arquivo;
  FTarget.Clear();
  Carregar(xml);
  FTarget.CodigoAutorizacao = Texto("CodigoAutorizacao");
  FTarget.Bin = Texto("Bin");
  FTarget.DonoCartao = Texto("DonoCartao");
  FTarget.DataExpiracao = Texto("DataExpiracao");
  FTarget.InstituicaoFinanceira = Texto("InstituicaoFinanceira");
  FTarget.Parcelas = Inteiro("Parcelas");
  FTarget.UltimosQuatroDigitos = Inteiro("UltimosQuatroDigitos");
  FTarget.CodigoPagamento = Texto("CodigoPagamento");
  FTarget.ValorPagamento = Decimal("ValorPagamento");
  FTarget.IDFila = Inteiro("idFila");
  FTarget.Tipo = Texto("Tipo");
  FTarget.Retorno = Texto("retorno");
  FTarget.IntegradorResposta.LerResposta(xml);
  return true;
}

bool TRetornoRespostaFiscalR::LerXml() {
  const std::string xml = FLeitor.Arquivo;
  FTarget.Clear();
  // Either way the result lands in IdRespostaFiscal: a bare text exactly as it came, an XML answer
  // through its "retorno" element.
  if (SemElementos(xml)) {
    FTarget.IdRespostaFiscal = xml;
    return true;
  }
  Carregar(xml);
  FTarget.IdRespostaFiscal = Texto("retorno");
  FTarget.IntegradorResposta.LerResposta(xml);
  return true;
}

}  // namespace vexa
