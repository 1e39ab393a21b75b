/*
 * Builds the XML command of each payment operation by sending groups and fields to one generator,
 * FGerador. Each GerarXml calls Abrir, adds its parameters through TParametro and ends with
 * Fechar. That order matters: Abrir leaves Integrador, Componente, Metodo and Parametros open, and
 * Fechar closes them from the inside out. The small helper classes write into the same generator,
 * so text and alerts gather there, and the result is true when no alert was recorded.
 */
#include "qvdVFPeW.hpp"

#include "VexaUtil.Base.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "qvdVFPe.hpp"

namespace vexa {

namespace {

// These bounds go with each wCampo call below, for names and values alike, so a change here
// reaches all the operations.
constexpr int16_t CMin = 1;
constexpr int16_t CMax = 99;

// A group opening with one attribute whose value is escaped.
std::string ComAtributo(std::string_view Grupo, std::string_view Nome, std::string_view Valor) {
  // The value stands between double quotes, hence the escaping before it is joined. "Componente",
  // "Nome" and "VFP-e" give: Componente Nome="VFP-e". The closing group is written without the
  // attribute.
  return std::string(Grupo) + " " + std::string(Nome) + "=\"" + ParseText(Valor, false) + "\"";
}

}  // namespace

// Writes a complete Construtor group holding one name and value. The Parametros list inside it is
// opened and closed here and is separate from the method's own list, which Abrir opens afterwards.
void TConstrutor::GerarConstructor(std::string_view Nome, const TVexaVariant& Valor) {
  FGerador.wGrupo("Construtor");
  FGerador.wGrupo("Parametros");
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(tcStr, "", "Nome", CMin, CMax, 1, std::string(Nome), "Nome do Construtor");
  FGerador.wCampo(tcStr, "", "Valor", CMin, CMax, 1, Valor, "Valor do Construtor");
  FGerador.wGrupo("/Parametro");
  FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Construtor");
}

// Closes only the Identificador group; Integrador, Componente and Metodo, and Parametros if asked
// for, stay open on return until FinalizarMetodo closes them.
void TMetodo::GerarMetodo(const TVexaVariant& Valor, std::string_view Componente, std::string_view Metodo) {
  FGerador.wGrupo("Integrador");
  FGerador.wGrupo("Identificador");
  FGerador.wCampo(tcStr, "", "Valor", CMin, CMax, 1, Valor, "Valor do Identificador");
  FGerador.wGrupo("/Identificador");
  FGerador.wGrupo(ComAtributo("Componente", "Nome", Componente));
  FGerador.wGrupo(ComAtributo("Metodo", "Nome", Metodo));
  if (AdicionarParametros) FGerador.wGrupo("Parametros");
}

// Needs the same AdicionarParametros as the matching GerarMetodo, or the Parametros groups do not
// balance. Nothing else is remembered between the two calls, so another TMetodo on the same
// generator may do the closing, as in Fechar.
void TMetodo::FinalizarMetodo() {
  if (AdicionarParametros) FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Metodo");
  FGerador.wGrupo("/Componente");
  FGerador.wGrupo("/Integrador");
}

// Tipo and ParseTextoXML apply to the value alone; the name is written as text.
void TParametro::GerarParametro(std::string_view Nome, const TVexaVariant& Valor, TVexaTipoCampo Tipo,
                                bool ParseTextoXML) {
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(tcStr, "", "Nome", CMin, CMax, 1, std::string(Nome), "Nome do Parâmetro");
  FGerador.wCampo(Tipo, "", "Valor", CMin, CMax, 1, Valor, "Valor do Parâmetro", ParseTextoXML);
  FGerador.wGrupo("/Parametro");
}

void TVFPeWriter::Abrir(int32_t Identificador, std::string_view Metodo, std::string_view ChaveAcessoValidador) {
  // Text and alerts from an earlier GerarXml on this writer are dropped first. Otherwise the new
  // command would follow the old one, and Fechar would report alerts that are not its own.
  FGerador.ArquivoFormatoXML.clear();
  FGerador.ListaDeAlertas.clear();
  TMetodo metodo(FGerador);
  metodo.AdicionarParametros = false;  // the constructor comes before the parameter list
  metodo.GerarMetodo(Identificador, "VFP-e", Metodo);
  TConstrutor(FGerador).GerarConstructor("chaveAcessoValidador", std::string(ChaveAcessoValidador));
  // Opened by hand, since GerarMetodo was told to leave it out; the parameters of the operation go
  // in here until Fechar.
  FGerador.wGrupo("Parametros");
}

bool TVFPeWriter::Fechar() {
  FGerador.wGrupo("/Parametros");
  TMetodo metodo(FGerador);
  // The list was closed just above; with the flag on, FinalizarMetodo would close Parametros a
  // second time.
  metodo.AdicionarParametros = false;
  metodo.FinalizarMetodo();
  return FGerador.ListaDeAlertas.empty();
}

bool TEnviarPagamentoW::GerarXml() {
  const TEnviarPagamento& r = FEnviarPagamento;
  Abrir(r.Identificador, "EnviarPagamento", r.ChaveAcessoValidador);
  TParametro p(FGerador);
  p.GerarParametro("ChaveRequisicao", r.ChaveRequisicao);
  p.GerarParametro("Estabelecimento", r.Estabelecimento);
  p.GerarParametro("SerialPos", r.SerialPOS);
  p.GerarParametro("Cnpj", r.CNPJ);
  p.GerarParametro("IcmsBase", r.IcmsBase, tcDe2);
  // The test for an empty setting keeps a request whose two keys are both empty from matching, so
  // clearing the setting turns the general format off. In that format the amount is passed as
  // ready text, without tcDe2.
  if (!r.ChaveValidadorFormatoGeral.empty() && r.ChaveAcessoValidador == r.ChaveValidadorFormatoGeral)
    p.GerarParametro("ValorTotalVenda", FloatToStrGeneral(r.ValorTotalVenda, ','));
  else
    p.GerarParametro("ValorTotalVenda", r.ValorTotalVenda, tcDe2);
  p.GerarParametro("HabilitarMultiplosPagamentos", r.HabilitarMultiplosPagamentos, tcBoolStr);
  p.GerarParametro("HabilitarControleAntiFraude", r.HabilitarControleAntiFraude, tcBoolStr);
  p.GerarParametro("CodigoMoeda", r.CodigoMoeda);
  p.GerarParametro("EmitirCupomNFCE", r.EmitirCupomNFCE, tcBoolStr);
  p.GerarParametro("OrigemPagamento", r.OrigemPagamento);
  return Fechar();
}

bool TStatusPagamentoW::GerarXml() {
  const TStatusPagamento& r = FStatusPagamento;
  // The method name in the command is EnviarStatusPagamento, which differs from the name of the
  // request class.
  Abrir(r.Identificador, "EnviarStatusPagamento", r.ChaveAcessoValidador);
  TParametro p(FGerador);
  p.GerarParametro("CodigoAutorizacao", r.CodigoAutorizacao);
  p.GerarParametro("Bin", r.Bin);
  p.GerarParametro("DonoCartao", r.DonoCartao);
  p.GerarParametro("DataExpiracao", r.DataExpiracao);
  p.GerarParametro("InstituicaoFinanceira", r.InstituicaoFinanceira);
  p.GerarParametro("Parcelas", r.Parcelas, tcInt);
  p.GerarParametro("CodigoPagamento", r.CodigoPagamento);
  p.GerarParametro("ValorPagamento", r.ValorPagamento, tcDe2);
  p.GerarParametro("idFila", r.IDFila, tcInt);
  p.GerarParametro("Tipo", r.Tipo);
  p.GerarParametro("UltimosQuatroDigitos", r.UltimosQuatroDigitos, tcInt);
  return Fechar();
}

bool TVerificarStatusValidadorW::GerarXml() {
  const TVerificarStatusValidador& r = FVerificar;
  Abrir(r.Identificador, "VerificarStatusValidador", r.ChaveAcessoValidador);
  TParametro p(FGerador);
  p.GerarParametro("idFila", r.IDFila, tcInt);
  // The spelling of this parameter belongs to the operation: "cnpj" here, "Cnpj" in
  // EnviarPagamento and "CNPJ" in RespostaFiscal.
  p.GerarParametro("cnpj", r.CNPJ);
  return Fechar();
}

bool TRespostaFiscalW::GerarXml() {
  const TRespostaFiscal& r = FRespostaFiscal;
  Abrir(r.Identificador, "RespostaFiscal", r.ChaveAcessoValidador);
  TParametro p(FGerador);
  // Only the queue number is given a type here; the other parameters rely on the default of
  // GerarParametro.
  p.GerarParametro("idFila", r.IDFila, tcInt);
  p.GerarParametro("ChaveAcesso", r.ChaveAcesso);
  p.GerarParametro("Nsu", r.Nsu);
  p.GerarParametro("NumerodeAprovacao", r.NumerodeAprovacao);
  p.GerarParametro("Bandeira", r.Bandeira);
  p.GerarParametro("Adquirente", r.Adquirente);
  p.GerarParametro("CNPJ", r.CNPJ);
  p.GerarParametro("ImpressaoFiscal", r.ImpressaoFiscal);
  p.GerarParametro("NumeroDocumento", r.NumeroDocumento);
  return Fechar();
}

}  // namespace vexa
