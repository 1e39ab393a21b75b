/*
 * Turns payment requests into integrator commands and integrator answers back into fields. Two
 * templates carry the conversions: one runs a writer over a request and returns the text its
 * generator built, the other hands a text to a reader bound to the object to fill. An answer
 * object stores the raw text first and then has it read. The Clear methods serve both the
 * constructors and the readers, which call them before filling in fields.
 */
#include "qvdVFPe.hpp"

#include "qvdVFPeR.hpp"
#include "qvdVFPeW.hpp"

namespace vexa {

namespace {

template <class W, class R>
std::string Comando(const R& ARequisicao) {
  W writer(ARequisicao);
  writer.GetOpcoes().IdentarXML = false;
  writer.GerarXml();  // alerts do not stop the command; the integrator answers them
  return writer.Gerador().ArquivoFormatoXML;
}

// The reader works on ATarget itself, so LerXml fills the caller's object directly. Its result is
// not looked at: the readers used here return true whenever they return.
template <class Reader, class Target>
void Ler(Target& ATarget, const std::string& AXML) {
  Reader reader(ATarget);
  // LerXml takes its input from Arquivo, so the text has to be there before the call.
  reader.Leitor().Arquivo = AXML;
  reader.LerXml();
}

}  // namespace

// The reader runs this too, so after SetAsXMLString the switches, CodigoMoeda and OrigemPagamento
// still hold what the object had before.
void TEnviarPagamento::Clear() {
  Identificador = 0;
  ChaveAcessoValidador.clear();
  ChaveRequisicao.clear();
  Estabelecimento.clear();
  SerialPOS.clear();
  CNPJ.clear();
  IcmsBase = 0;
  ValorTotalVenda = 0;
}

std::string TEnviarPagamento::AsXMLString() const { return Comando<TEnviarPagamentoW>(*this); }

void TEnviarPagamento::SetAsXMLString(const std::string& AValue) { Ler<TEnviarPagamentoR>(*this, AValue); }

void TStatusPagamento::Clear() {
  Identificador = 0;
  ChaveAcessoValidador.clear();
  CodigoAutorizacao.clear();
  Bin.clear();
  DonoCartao.clear();
  DataExpiracao.clear();
  InstituicaoFinanceira.clear();
  Parcelas = 0;
  CodigoPagamento.clear();
  ValorPagamento = 0;
  IDFila = 0;
  Tipo.clear();
  UltimosQuatroDigitos = 0;
}

std::string TStatusPagamento::AsXMLString() const { return Comando<TStatusPagamentoW>(*this); }

void TVerificarStatusValidador::Clear() {
  Identificador = 0;
  ChaveAcessoValidador.clear();
  IDFila = 0;
  CNPJ.clear();
}

std::string TVerificarStatusValidador::AsXMLString() const { return Comando<TVerificarStatusValidadorW>(*this); }

void TRespostaFiscal::Clear() {
  Identificador = 0;
  ChaveAcessoValidador.clear();
  IDFila = 0;
  ChaveAcesso.clear();
  Nsu.clear();
  NumerodeAprovacao.clear();
  Bandeira.clear();
  Adquirente.clear();
  CNPJ.clear();
  ImpressaoFiscal.clear();
  NumeroDocumento.clear();
}

std::string TRespostaFiscal::AsXMLString() const { return Comando<TRespostaFiscalW>(*this); }

// FXML must stay out of this method: SetAsXMLString stores it before the reader calls Clear, and
// the answer just stored would be lost.
void TRespostaPagamento::Clear() {
  IntegradorResposta.Clear();
  IDPagamento = 0;
  Mensagem.clear();
  StatusPagamento.clear();
  Retorno.clear();
}

void TRespostaPagamento::SetAsXMLString(const std::string& AValue) {
  // Stored before reading, so AsXMLString still gives the raw answer if the reading throws.
  FXML = AValue;
  Ler<TRespostaPagamentoR>(*this, AValue);
}

void TRespostaStatusPagamento::Clear() {
  IntegradorResposta.Clear();
  Retorno.clear();
}

void TRespostaStatusPagamento::SetAsXMLString(const std::string& AValue) {
  FXML = AValue;
  Ler<TRespostaStatusPagamentoR>(*this, AValue);
}

void TRespostaVerificarStatusValidador::Clear() {
  IntegradorResposta.Clear();
  CodigoAutorizacao.clear();
  Bin.clear();
  DonoCartao.clear();
  DataExpiracao.clear();
  InstituicaoFinanceira.clear();
  Parcelas = 0;
  UltimosQuatroDigitos = 0;
  CodigoPagamento.clear();
  ValorPagamento = 0;
  IDFila = 0;
  Tipo.clear();
  Retorno.clear();
}

void TRespostaVerificarStatusValidador::SetAsXMLString(const std::string& AValue) {
  FXML = AValue;
  Ler<TRespostaVerificarStatusValidadorR>(*this, AValue);
}

void TRetornoRespostaFiscal::Clear() {
  IntegradorResposta.Clear();
  IdRespostaFiscal.clear();
}

// An answer without the integrator's elements ends up whole in IdRespostaFiscal as well as in
// FXML.
void TRetornoRespostaFiscal::SetAsXMLString(const std::string& AValue) {
  FXML = AValue;
  Ler<TRetornoRespostaFiscalR>(*this, AValue);
}

}  // namespace vexa
