#include "VexaNFSeXIniABRASF.hpp"

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

std::string NomeSecaoItensABRASF(int Numero) { return TNFSeWClass::NomeSecaoIni("Itens", Numero, 3); }

// ---------------------------------------------------------------------------
// Writing

TEscritorIniABRASF::TEscritorIniABRASF(const TNFSeWClass& W, IVexaNFSeXProvider& Provedor, const TNFSe& NFSe,
                                       TMemIniFile& Ini, std::string& Secao)
    : w_(W), p_(Provedor), n_(NFSe), ini_(Ini), s_(Secao) {}

void TEscritorIniABRASF::Texto(const char* Chave, const std::string& Valor) {
  ini_.WriteString(s_, Chave, w_.TextoIni(Valor));
}
void TEscritorIniABRASF::Inteiro(const char* Chave, int Valor) { ini_.WriteInteger(s_, Chave, Valor); }
void TEscritorIniABRASF::Numero(const char* Chave, double Valor) { ini_.WriteFloat(s_, Chave, Valor); }

void TEscritorIniABRASF::IdentificacaoNFSe() {
  s_ = "IdentificacaoNFSe";
  Texto("TipoXML", n_.tpXML == txmlRPS ? "RPS" : "NFSE");
  Texto("Numero", n_.Numero);
  Texto("StatusNFSe", StatusNFSeToStr(n_.SituacaoNfse));
  if (!n_.CodigoVerificacao.empty()) Texto("CodigoVerificacao", n_.CodigoVerificacao);
  if (!n_.infNFSe.ID.empty()) Texto("ID", n_.infNFSe.ID);
  if (!n_.NfseSubstituida.empty()) Texto("NfseSubstituida", n_.NfseSubstituida);
  if (!n_.NfseSubstituidora.empty()) Texto("NfseSubstituidora", n_.NfseSubstituidora);
  Numero("ValorCredito", n_.ValorCredito);
  Texto("Link", n_.Link);
}

void TEscritorIniABRASF::IdentificacaoRps() {
  s_ = "IdentificacaoRps";
  Texto("Status", p_.StatusRPSToStr(n_.StatusRps));
  Texto("OutrasInformacoes", n_.OutrasInformacoes);
  Texto("TipoRecolhimento", n_.TipoRecolhimento);
  Texto("Numero", n_.IdentificacaoRps.Numero);
  Texto("Serie", n_.IdentificacaoRps.Serie);
  Texto("Tipo", p_.TipoRPSToStr(n_.IdentificacaoRps.Tipo));
  // An RPS not issued yet carries the moment of writing.
  ini_.WriteDateTime(s_, "DataEmissao", n_.DataEmissao > 0 ? n_.DataEmissao : w_.Agora());
  if (n_.DataEmissaoRps > 0) ini_.WriteDateTime(s_, "DataEmissaoRps", n_.DataEmissaoRps);
  ini_.WriteDate(s_, "Competencia", n_.Competencia > 0 ? n_.Competencia : DateOf(w_.Agora()));
  Texto("NaturezaOperacao", NaturezaOperacaoToStr(n_.NaturezaOperacao));
  Texto("InformacoesComplementares", n_.InformacoesComplementares);
}

void TEscritorIniABRASF::RpsSubstituido() {
  if (n_.RpsSubstituido.Numero.empty()) return;
  s_ = "RpsSubstituido";
  Texto("Numero", n_.RpsSubstituido.Numero);
  Texto("Serie", n_.RpsSubstituido.Serie);
  Texto("Tipo", p_.TipoRPSToStr(n_.RpsSubstituido.Tipo));
}

void TEscritorIniABRASF::NFSeCancelamento() {
  const TConfirmacaoCancelamento& c = n_.NfseCancelamento;
  if (!(c.DataHora > 0) && Trim(n_.MotivoCancelamento).empty()) return;
  s_ = "NFSeCancelamento";
  Texto("NumeroNFSe", c.Pedido.IdentificacaoNfse.Numero);
  Texto("CNPJ", c.Pedido.IdentificacaoNfse.Cnpj);
  Texto("InscricaoMunicipal", c.Pedido.IdentificacaoNfse.InscricaoMunicipal);
  Texto("CodigoMunicipio", c.Pedido.IdentificacaoNfse.CodigoMunicipio);
  Texto("CodCancel", c.Pedido.CodigoCancelamento);
  ini_.WriteDateTime(s_, "DataHora", c.DataHora);
}

void TEscritorIniABRASF::Prestador() {
  const TDadosPrestador& pr = n_.Prestador;
  s_ = "Prestador";
  Texto("Regime", p_.RegimeEspecialTributacaoToStr(n_.RegimeEspecialTributacao));
  Texto("OptanteSN", p_.SimNaoToStr(n_.OptanteSimplesNacional));
  Texto("IncentivadorCultural", p_.SimNaoToStr(n_.IncentivadorCultural));
  Texto("CNPJ", pr.IdentificacaoPrestador.CpfCnpj);
  Texto("InscricaoMunicipal", pr.IdentificacaoPrestador.InscricaoMunicipal);
  Texto("RazaoSocial", pr.RazaoSocial);
  Texto("NomeFantasia", pr.NomeFantasia);
  Texto("Logradouro", pr.Endereco.Endereco);
  Texto("Numero", pr.Endereco.Numero);
  Texto("Complemento", pr.Endereco.Complemento);
  Texto("Bairro", pr.Endereco.Bairro);
  Texto("CodigoMunicipio", pr.Endereco.CodigoMunicipio);
  Texto("xMunicipio", pr.Endereco.xMunicipio);
  Texto("UF", pr.Endereco.UF);
  Inteiro("CodigoPais", pr.Endereco.CodigoPais);
  Texto("CEP", pr.Endereco.CEP);
  Texto("Telefone", pr.Contato.Telefone);
  Texto("Email", pr.Contato.Email);
}

void TEscritorIniABRASF::Tomador() {
  const TDadosTomador& t = n_.Tomador;
  s_ = "Tomador";
  Texto("CNPJCPF", t.IdentificacaoTomador.CpfCnpj);
  Texto("InscricaoMunicipal", t.IdentificacaoTomador.InscricaoMunicipal);
  Texto("InscricaoEstadual", t.IdentificacaoTomador.InscricaoEstadual);
  Texto("RazaoSocial", t.RazaoSocial);
  Texto("Logradouro", t.Endereco.Endereco);
  Texto("Numero", t.Endereco.Numero);
  Texto("Complemento", t.Endereco.Complemento);
  Texto("Bairro", t.Endereco.Bairro);
  Texto("CodigoMunicipio", t.Endereco.CodigoMunicipio);
  Texto("xMunicipio", t.Endereco.xMunicipio);
  Texto("UF", t.Endereco.UF);
  Texto("CEP", t.Endereco.CEP);  // here before "CodigoPais", unlike the provider's
  Inteiro("CodigoPais", t.Endereco.CodigoPais);
  Texto("Telefone", t.Contato.Telefone);
  Texto("Email", t.Contato.Email);
}

void TEscritorIniABRASF::Intermediario() {
  const TDadosIntermediario& i = n_.Intermediario;
  if (i.Identificacao.CpfCnpj.empty()) return;
  s_ = "Intermediario";
  Texto("CNPJCPF", i.Identificacao.CpfCnpj);
  Texto("InscricaoMunicipal", i.Identificacao.InscricaoMunicipal);
  Texto("RazaoSocial", i.RazaoSocial);
}

void TEscritorIniABRASF::ConstrucaoCivil() {
  if (n_.ConstrucaoCivil.CodigoObra.empty()) return;
  s_ = "ConstrucaoCivil";
  Texto("CodigoObra", n_.ConstrucaoCivil.CodigoObra);
  Texto("Art", n_.ConstrucaoCivil.Art);
}

void TEscritorIniABRASF::Servico() {
  const TDadosServico& sv = n_.Servico;
  s_ = "Servico";
  Texto("ItemListaServico", sv.ItemListaServico);
  Texto("xItemListaServico", sv.xItemListaServico);
  Texto("CodigoCnae", sv.CodigoCnae);
  Texto("CodigoTributacaoMunicipio", sv.CodigoTributacaoMunicipio);
  Texto("Discriminacao", sv.Discriminacao);
  Texto("CodigoMunicipio", sv.CodigoMunicipio);
  Inteiro("MunicipioIncidencia", sv.MunicipioIncidencia);
  Texto("xMunicipioIncidencia", sv.xMunicipioIncidencia);
  Texto("MunicipioPrestacaoServico", sv.MunicipioPrestacaoServico);
  Numero("ValorTotalRecebido", sv.ValorTotalRecebido);
}

void TEscritorIniABRASF::Item(int NumeroItem, const TItemServicoCollectionItem& AItem) {
  s_ = NomeSecaoItensABRASF(NumeroItem);
  Texto("Descricao", AItem.Descricao);
  Texto("ItemListaServico", AItem.ItemListaServico);
  Texto("xItemListaServico", AItem.xItemListaServico);
  Numero("Quantidade", AItem.Quantidade);
  Numero("ValorUnitario", AItem.ValorUnitario);
  Numero("ValorIss", AItem.ValorISS);
  Numero("Aliquota", AItem.Aliquota);
  Numero("BaseCalculo", AItem.BaseCalculo);
  Numero("ValorTotal", AItem.ValorTotal);
}

void TEscritorIniABRASF::Valores() {
  const TValores& v = n_.Servico.Valores;
  s_ = "Valores";
  Numero("ValorServicos", v.ValorServicos);
  Numero("ValorDeducoes", v.ValorDeducoes);
  Numero("ValorPis", v.ValorPis);
  Numero("ValorCofins", v.ValorCofins);
  Numero("ValorInss", v.ValorInss);
  Numero("ValorIr", v.ValorIr);
  Numero("ValorCsll", v.ValorCsll);
  Texto("ISSRetido", p_.SituacaoTributariaToStr(v.IssRetido));
  Numero("OutrasRetencoes", v.OutrasRetencoes);
  Numero("BaseCalculo", v.BaseCalculo);
  Numero("Aliquota", v.Aliquota);  // as stored: the INI form keeps the rate's own scale
  Numero("ValorIss", v.ValorIss);
  Numero("ValorIssRetido", v.ValorIssRetido);
  Numero("ValorLiquidoNfse", v.ValorLiquidoNfse);
  Numero("ValorTotalNotaFiscal", v.ValorTotalNotaFiscal);
  Numero("ValorTotalTributos", v.ValorTotalTributos);
  Numero("RetencoesFederais", v.RetencoesFederais);
}

void TEscritorIniABRASF::OrgaoGerador() {
  if (Trim(n_.OrgaoGerador.Uf).empty()) return;
  s_ = "OrgaoGerador";
  Texto("CodigoMunicipio", n_.OrgaoGerador.CodigoMunicipio);
  Texto("UF", n_.OrgaoGerador.Uf);
}

// ---------------------------------------------------------------------------
// Reading

namespace {

template <class T>
T Modelo(T (*Conversao)(bool&, std::string_view), std::string_view Texto) {
  bool ok = false;
  return Conversao(ok, Texto);
}

}  // namespace

TLeitorIniABRASF::TLeitorIniABRASF(const TMemIniFile& Ini, IVexaNFSeXProvider& Provedor, TNFSe& NFSe, bool Versao2)
    : ini_(Ini), p_(Provedor), n_(NFSe), v2_(Versao2), quebra_(Provedor.GetConfigGeral().QuebradeLinha) {}

bool TLeitorIniABRASF::Existe(const char* Secao) const { return ini_.SectionExists(Secao); }

std::string TLeitorIniABRASF::Texto(const char* Secao, const char* Chave, const std::string& Padrao) const {
  return ini_.ReadString(Secao, Chave, Padrao);
}

double TLeitorIniABRASF::Valor(const char* Secao, const char* Chave) const {
  return StringToFloatDef(Texto(Secao, Chave), 0);
}

int TLeitorIniABRASF::Inteiro(const char* Secao, const char* Chave) const { return ini_.ReadInteger(Secao, Chave, 0); }

double TLeitorIniABRASF::DataHora(const char* Secao, const char* Chave) const {
  return ini_.ReadDateTime(Secao, Chave, 0);
}

double TLeitorIniABRASF::Data(const char* Secao, const char* Chave) const { return ini_.ReadDate(Secao, Chave, 0); }

std::string TLeitorIniABRASF::ComQuebras(const std::string& Valor) const {
  return quebra_.empty() ? Valor : FastStringReplace(Valor, quebra_, "\r\n", rfReplaceAll);
}

std::string TLeitorIniABRASF::SemQuebras(const std::string& Valor) const { return ChangeLineBreak(Valor, quebra_); }

void TLeitorIniABRASF::IdentificacaoNFSe() {
  const char* s = "IdentificacaoNFSe";
  if (!Existe(s)) return;
  // Only the writers' own mark, letter case included, makes the text an NFS-e.
  if (Texto(s, "TipoXML") != "NFSE") {
    n_.tpXML = txmlRPS;
    return;
  }
  n_.tpXML = txmlNFSe;
  n_.Numero = Texto(s, "Numero");
  n_.SituacaoNfse = Modelo(StrToStatusNFSe, Texto(s, "StatusNFSe"));
  n_.CodigoVerificacao = Texto(s, "CodigoVerificacao");
  n_.infNFSe.ID = Texto(s, "ID", n_.infNFSe.ID);
  n_.NfseSubstituida = Texto(s, "NfseSubstituida");
  n_.NfseSubstituidora = Texto(s, "NfseSubstituidora");
  n_.ValorCredito = Valor(s, "ValorCredito");
  n_.Link = Texto(s, "Link", n_.Link);
}

void TLeitorIniABRASF::IdentificacaoRps() {
  const char* s = "IdentificacaoRps";
  bool ok = false;
  n_.IdentificacaoRps.Numero = Texto(s, "Numero");
  n_.IdentificacaoRps.Serie = Texto(s, "Serie");
  n_.IdentificacaoRps.Tipo = p_.StrToTipoRPS(ok, Texto(s, "Tipo"));
  n_.DataEmissao = DataHora(s, "DataEmissao");
  n_.DataEmissaoRps = DataHora(s, "DataEmissaoRps");
  n_.NaturezaOperacao = Modelo(StrToNaturezaOperacao, Texto(s, "NaturezaOperacao"));
  n_.StatusRps = p_.StrToStatusRPS(ok, Texto(s, "Status"));
  n_.OutrasInformacoes = ComQuebras(Texto(s, "OutrasInformacoes"));
  n_.Competencia = Data(s, "Competencia");
  n_.InformacoesComplementares = Texto(s, "InformacoesComplementares");
  if (!v2_) {
    n_.TipoRecolhimento = Texto(s, "TipoRecolhimento");
    return;
  }
  n_.PercentualCargaTributaria = Valor(s, "PercentualCargaTributaria");
  n_.ValorCargaTributaria = Valor(s, "ValorCargaTributaria");
  n_.PercentualCargaTributariaMunicipal = Valor(s, "PercentualCargaTributariaMunicipal");
  n_.ValorCargaTributariaMunicipal = Valor(s, "ValorCargaTributariaMunicipal");
  n_.PercentualCargaTributariaEstadual = Valor(s, "PercentualCargaTributariaEstadual");
  n_.ValorCargaTributariaEstadual = Valor(s, "ValorCargaTributariaEstadual");
  n_.TipoNota = Inteiro(s, "TipoNota");
  n_.SiglaUF = Texto(s, "SiglaUF");
  n_.EspecieDocumento = Inteiro(s, "EspecieDocumento");
  n_.SerieTalonario = Inteiro(s, "SerieTalonario");
  n_.FormaPagamento = Inteiro(s, "FormaPagamento");
  n_.NumeroParcelas = Inteiro(s, "NumeroParcelas");
  const std::string dataPagamento = Texto(s, "DataPagamento");
  if (!dataPagamento.empty()) n_.DataPagamento = StringToDateTimeDef(dataPagamento, 0);
}

void TLeitorIniABRASF::RpsSubstituido() {
  const char* s = "RpsSubstituido";
  if (!Existe(s)) return;
  bool ok = false;
  n_.RpsSubstituido.Numero = Texto(s, "Numero");
  n_.RpsSubstituido.Serie = Texto(s, "Serie");
  n_.RpsSubstituido.Tipo = p_.StrToTipoRPS(ok, Texto(s, "Tipo"));
}

void TLeitorIniABRASF::NFSeCancelamento() {
  const char* s = "NFSeCancelamento";
  if (!Existe(s)) return;
  TConfirmacaoCancelamento& c = n_.NfseCancelamento;
  c.Pedido.IdentificacaoNfse.Numero = Texto(s, "NumeroNFSe");
  c.Pedido.IdentificacaoNfse.Cnpj = Texto(s, "CNPJ");
  c.Pedido.IdentificacaoNfse.InscricaoMunicipal = Texto(s, "InscricaoMunicipal");
  c.Pedido.IdentificacaoNfse.CodigoMunicipio = Texto(s, "CodigoMunicipio");
  c.Pedido.CodigoCancelamento = Texto(s, "CodCancel");
  c.DataHora = DataHora(s, "DataHora");
}

void TLeitorIniABRASF::Prestador() {
  const char* s = "Prestador";
  if (!Existe(s)) return;
  bool ok = false;
  TDadosPrestador& pr = n_.Prestador;
  pr.IdentificacaoPrestador.CpfCnpj = Texto(s, "CNPJ");
  pr.IdentificacaoPrestador.InscricaoMunicipal = Texto(s, "InscricaoMunicipal");
  if (v2_) pr.RazaoSocial = Texto(s, "RazaoSocial");
  n_.RegimeEspecialTributacao = p_.StrToRegimeEspecialTributacao(ok, Texto(s, "Regime"));
  n_.OptanteSimplesNacional = p_.StrToSimNao(ok, Texto(s, "OptanteSN"));
  n_.IncentivadorCultural = p_.StrToSimNao(ok, Texto(s, "IncentivadorCultural"));
}

void TLeitorIniABRASF::Tomador() {
  const char* s = "Tomador";
  if (!Existe(s)) return;
  bool ok = false;
  TDadosTomador& t = n_.Tomador;
  t.IdentificacaoTomador.CpfCnpj = Texto(s, "CNPJCPF");
  t.IdentificacaoTomador.InscricaoMunicipal = Texto(s, "InscricaoMunicipal");
  t.IdentificacaoTomador.InscricaoEstadual = Texto(s, "InscricaoEstadual");
  t.RazaoSocial = Texto(s, "RazaoSocial");
  t.Endereco.Endereco = Texto(s, "Logradouro");
  t.Endereco.Numero = Texto(s, "Numero");
  t.Endereco.Complemento = Texto(s, "Complemento");
  t.Endereco.Bairro = Texto(s, "Bairro");
  t.Endereco.CodigoMunicipio = Texto(s, "CodigoMunicipio");
  t.Endereco.xMunicipio = Texto(s, "xMunicipio");
  t.Endereco.UF = Texto(s, "UF");
  t.Endereco.CEP = Texto(s, "CEP");
  t.Contato.Telefone = Texto(s, "Telefone");
  t.Contato.Email = Texto(s, "Email");
  if (!v2_) return;
  t.IdentificacaoTomador.Nif = Texto(s, "NIF");
  t.Endereco.TipoLogradouro = Texto(s, "TipoLogradouro");
  t.Endereco.CodigoPais = Inteiro(s, "CodigoPais");
  t.Contato.DDD = Texto(s, "DDD");
  t.Contato.TipoTelefone = Texto(s, "TipoTelefone");
  t.AtualizaTomador = p_.StrToSimNao(ok, Texto(s, "AtualizaTomador", "1"));
  t.TomadorExterior = p_.StrToSimNao(ok, Texto(s, "TomadorExterior", "2"));
}

void TLeitorIniABRASF::Intermediario() {
  const char* s = "Intermediario";
  if (!Existe(s)) return;
  TDadosIntermediario& i = n_.Intermediario;
  i.Identificacao.CpfCnpj = Texto(s, "CNPJCPF");
  i.Identificacao.InscricaoMunicipal = Texto(s, "InscricaoMunicipal");
  i.RazaoSocial = Texto(s, "RazaoSocial");
  if (v2_) i.CodigoMunicipio = Texto(s, "CodigoMunicipio");
}

void TLeitorIniABRASF::ConstrucaoCivil() {
  const char* s = "ConstrucaoCivil";
  if (!Existe(s)) return;
  n_.ConstrucaoCivil.CodigoObra = Texto(s, "CodigoObra");
  n_.ConstrucaoCivil.Art = Texto(s, "Art");
}

void TLeitorIniABRASF::Servico() {
  const char* s = "Servico";
  if (!Existe(s)) return;
  bool ok = false;
  TDadosServico& sv = n_.Servico;
  sv.ItemListaServico = Texto(s, "ItemListaServico");  // as written: not normalised
  sv.xItemListaServico = Texto(s, "xItemListaServico");
  sv.CodigoCnae = Texto(s, "CodigoCnae");
  sv.CodigoTributacaoMunicipio = Texto(s, "CodigoTributacaoMunicipio");
  sv.Discriminacao = SemQuebras(Texto(s, "Discriminacao"));
  sv.CodigoMunicipio = Texto(s, "CodigoMunicipio");
  if (!v2_) return;
  sv.ResponsavelRetencao = p_.StrToResponsavelRetencao(ok, Texto(s, "ResponsavelRetencao"));
  sv.CodigoNBS = Texto(s, "CodigoNBS");
  sv.CodigoPais = Inteiro(s, "CodigoPais");
  sv.ExigibilidadeISS = p_.StrToExigibilidadeISS(ok, Texto(s, "ExigibilidadeISS", "1"));
  sv.MunicipioIncidencia = Inteiro(s, "MunicipioIncidencia");
  sv.xMunicipioIncidencia = Texto(s, "xMunicipioIncidencia");
  sv.NumeroProcesso = Texto(s, "NumeroProcesso");
  sv.InfAdicional = Texto(s, "InfAdicional");
  sv.MunicipioPrestacaoServico = Texto(s, "MunicipioPrestacaoServico");
  sv.ValorTotalRecebido = Valor(s, "ValorTotalRecebido");
}

TItemServicoCollectionItem* TLeitorIniABRASF::Item(int NumeroItem) {
  const std::string nome = NomeSecaoItensABRASF(NumeroItem);
  const char* s = nome.c_str();
  if (!Existe(s)) return nullptr;
  TItemServicoCollectionItem* it = n_.Servico.ItemServico.New();
  it->Descricao = SemQuebras(Texto(s, "Descricao"));
  it->ItemListaServico = Texto(s, "ItemListaServico");
  it->xItemListaServico = Texto(s, "xItemListaServico");
  it->Quantidade = Valor(s, "Quantidade");
  it->ValorUnitario = Valor(s, "ValorUnitario");
  it->ValorISS = Valor(s, "ValorIss");
  it->Aliquota = Valor(s, "Aliquota");
  it->BaseCalculo = Valor(s, "BaseCalculo");
  it->ValorTotal = Valor(s, "ValorTotal");
  return it;
}

void TLeitorIniABRASF::Valores() {
  const char* s = "Valores";
  if (!Existe(s)) return;
  bool ok = false;
  TValores& v = n_.Servico.Valores;
  // No derived value is computed here: the text holds what the invoice holds.
  v.BaseCalculo = Valor(s, "BaseCalculo");
  v.ValorServicos = Valor(s, "ValorServicos");
  v.ValorDeducoes = Valor(s, "ValorDeducoes");
  v.ValorPis = Valor(s, "ValorPis");
  v.ValorCofins = Valor(s, "ValorCofins");
  v.ValorInss = Valor(s, "ValorInss");
  v.ValorIr = Valor(s, "ValorIr");
  v.ValorCsll = Valor(s, "ValorCsll");
  v.IssRetido = p_.StrToSituacaoTributaria(ok, Texto(s, "ISSRetido"));
  v.ValorIss = Valor(s, "ValorIss");
  v.OutrasRetencoes = Valor(s, "OutrasRetencoes");
  v.Aliquota = Valor(s, "Aliquota");  // as written: not normalised
  v.DescontoIncondicionado = Valor(s, "DescontoIncondicionado");
  v.DescontoCondicionado = Valor(s, "DescontoCondicionado");
  if (!v2_) {
    v.ValorTotalRecebido = Valor(s, "ValorTotalRecebido");
    v.ValorIssRetido = Valor(s, "ValorIssRetido");
    v.ValorLiquidoNfse = Valor(s, "ValorLiquidoNfse");
    return;
  }
  v.IrrfIndenizacao = Valor(s, "IrrfIndenizacao");
  v.AliquotaPis = Valor(s, "AliquotaPis");
  v.RetidoPis = p_.StrToSimNao(ok, Texto(s, "RetidoPis"));
  v.AliquotaCofins = Valor(s, "AliquotaCofins");
  v.RetidoCofins = p_.StrToSimNao(ok, Texto(s, "RetidoCofins"));
  v.AliquotaInss = Valor(s, "AliquotaInss");
  v.RetidoInss = p_.StrToSimNao(ok, Texto(s, "RetidoInss"));
  v.AliquotaIr = Valor(s, "AliquotaIr");
  v.RetidoIr = p_.StrToSimNao(ok, Texto(s, "RetidoIr"));
  v.AliquotaCsll = Valor(s, "AliquotaCsll");
  v.RetidoCsll = p_.StrToSimNao(ok, Texto(s, "RetidoCsll"));
  v.AliquotaCpp = Valor(s, "AliquotaCpp");
  v.RetidoCpp = p_.StrToSimNao(ok, Texto(s, "RetidoCpp"));
  v.ValorCpp = Valor(s, "ValorCpp");
  v.ValorTotalTributos = Valor(s, "ValorTotalTributos");
  v.ValorTaxaTurismo = Valor(s, "ValorTaxaTurismo");
  v.QtdeDiaria = Valor(s, "QtdeDiaria");
}

void TLeitorIniABRASF::OrgaoGerador() {
  const char* s = "OrgaoGerador";
  if (!Existe(s)) return;
  n_.OrgaoGerador.CodigoMunicipio = Texto(s, "CodigoMunicipio");
  n_.OrgaoGerador.Uf = Texto(s, "UF");
}

}  // namespace vexa
