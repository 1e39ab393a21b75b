#include "ABRASFv1.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

const TVexaXmlNode* Filho(const TVexaXmlNode* ANode, const char* Nome) {
  return ANode ? ANode->Childrens().FindAnyNs(Nome) : nullptr;
}

// The first child of the names given, in that order of preference.
const TVexaXmlNode* FilhoOu(const TVexaXmlNode* ANode, const char* Nome, const char* Alternativo) {
  const TVexaXmlNode* n = Filho(ANode, Nome);
  return n ? n : Filho(ANode, Alternativo);
}

// CNPJ written without its leading zeros (more than 11 digits) gets them back.
std::string CompletarCnpj(const std::string& s) { return LengthNativeString(s) > 11 ? Poem_Zeros(s, 14) : s; }

// The first text of the alternatives that is not empty.
std::string Primeiro(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

// The client side of the XML document is released whatever happens to the read.
struct LiberarDocumento {
  TVexaXmlDocument& d;
  ~LiberarDocumento() { d.Clear(); }
};

}  // namespace

std::string TNFSeR_ABRASFv1::Texto(const TVexaXmlNode* ANode, const char* Nome) const {
  return ObterConteudo(Filho(ANode, Nome), tcStr).AsString();
}

double TNFSeR_ABRASFv1::Decimal(const TVexaXmlNode* ANode, const char* Nome, TVexaTipoCampo Tipo) const {
  return ObterConteudo(Filho(ANode, Nome), Tipo).AsFloat();
}

TDateTime TNFSeR_ABRASFv1::Data(const TVexaXmlNode* ANode, const char* Nome, TVexaTipoCampo Tipo) const {
  return ObterConteudo(Filho(ANode, Nome), Tipo).AsDateTime();
}

std::string TNFSeR_ABRASFv1::ComQuebrasDeLinha(const std::string& ATexto) const {
  if (FQuebraDeLinha.empty()) return ATexto;
  return FastStringReplace(ATexto, FQuebraDeLinha, "\r\n", rfReplaceAll);
}

bool TNFSeR_ABRASFv1::LerXml() {
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  // The code conversions of the group readers go through the provider.
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_ABRASFv1.LerXml: NFSe ou provedor não informado");
  FQuebraDeLinha = FPAOwner()->GetConfigGeral().QuebradeLinha;
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);
  tpXML = TipodeXMLLeitura(Arquivo) ? txmlNFSe : txmlRPS;

  LiberarDocumento liberar{Document()};
  Document().Clear();
  Document().LoadFromXml(Arquivo);
  const TVexaXmlNode* raiz = Document().Root();
  if (!raiz) throw Exception("Arquivo xml vazio.");

  NFSe->Clear();
  NFSe->tpXML = tpXML;
  return tpXML == txmlNFSe ? LerXmlNfse(raiz) : LerXmlRps(raiz);
}

void TNFSeR_ABRASFv1::LerEndereco(const TVexaXmlNode* n, TEndereco& e) {
  e.Endereco = Primeiro(Texto(n, "Endereco"), Texto(n, "EnderecoDescricao"));
  e.Numero = Texto(n, "Numero");
  e.Complemento = Texto(n, "Complemento");
  e.Bairro = Texto(n, "Bairro");
  e.CodigoMunicipio = Primeiro(Texto(n, "CodigoMunicipio"), Texto(n, "Cidade"));
  e.UF = Primeiro(Texto(n, "Uf"), Texto(n, "Estado"));
  std::string uf;
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
  if (e.UF.empty()) e.UF = uf;
  e.CEP = Texto(n, "Cep");
}

std::string TNFSeR_ABRASFv1::LerCpfCnpj(const TVexaXmlNode* ANode) const {
  const TVexaXmlNode* cc = Filho(ANode, "CpfCnpj");
  return CompletarCnpj(Primeiro(Texto(cc, "Cpf"), Texto(cc, "Cnpj")));
}

// ---------------------------------------------------------------------------
// Dates

TDateTime TNFSeR_ABRASFv1::LerDataHoraCancelamento(const TVexaXmlNode* ANode) {
  TDateTime r = Data(ANode, "DataHoraCancelamento");
  if (r == 0) r = Data(ANode, "DataHora");
  if (r == 0) r = Data(ANode, "Datahora");
  return r;
}

TDateTime TNFSeR_ABRASFv1::LerDataHora(const TVexaXmlNode* ANode) { return Data(ANode, "DataHora"); }
TDateTime TNFSeR_ABRASFv1::LerDataEmissao(const TVexaXmlNode* ANode) { return Data(ANode, "DataEmissao"); }
TDateTime TNFSeR_ABRASFv1::LerDataEmissaoRps(const TVexaXmlNode* ANode) { return Data(ANode, "DataEmissaoRps"); }
TDateTime TNFSeR_ABRASFv1::LerCompetencia(const TVexaXmlNode* ANode) { return Data(ANode, "Competencia", tcDat); }

// ---------------------------------------------------------------------------
// NFS-e

bool TNFSeR_ABRASFv1::LerXmlNfse(const TVexaXmlNode* ANode) {
  if (!ANode) return true;
  const TVexaXmlNode* container = Filho(ANode, "tcCompNfse");
  if (!container) container = ANode;
  const TVexaXmlNode* nfse = Filho(container, "Nfse");
  LerInfNfse(nfse ? nfse : ANode);
  LerNfseCancelamento(container);
  LerNfseSubstituicao(container);
  LerCampoLink();
  return true;
}

void TNFSeR_ABRASFv1::LerInfNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* inf = Filho(ANode, "InfNfse");
  if (!inf) return;
  auto& p = *FPAOwner();
  bool ok = false;

  const std::string& ident = p.GetConfigGeral().Identificador;
  NFSe->infNFSe.ID = ident.empty() ? std::string() : ObterConteudoTag(inf->Attributes().Items(ident));
  NFSe->Numero = Texto(inf, "Numero");
  NFSe->Link = FastStringReplace(Primeiro(Texto(inf, "LinkVisualizacaoNfse"), Texto(inf, "LinkPdf")), "&amp;", "&",
                                 rfReplaceAll);
  NFSe->CodigoVerificacao = Texto(inf, "CodigoVerificacao");
  NFSe->DataEmissao = LerDataEmissao(inf);
  NFSe->NfseSubstituida = Texto(inf, "NfseSubstituida");
  LerIdentificacaoRps(inf);
  NFSe->DataEmissaoRps = LerDataEmissaoRps(inf);
  NFSe->NaturezaOperacao = StrToNaturezaOperacao(ok, Texto(inf, "NaturezaOperacao"));
  NFSe->RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, Texto(inf, "RegimeEspecialTributacao"));
  NFSe->OptanteSimplesNacional = p.StrToSimNao(ok, Texto(inf, "OptanteSimplesNacional"));
  NFSe->IncentivadorCultural = p.StrToSimNao(ok, Texto(inf, "IncentivadorCultural"));
  NFSe->Competencia = LerCompetencia(inf);
  NFSe->OutrasInformacoes = ComQuebrasDeLinha(Texto(inf, "OutrasInformacoes"));
  LerServico(inf);
  NFSe->ValorCredito = Decimal(inf, "ValorCredito");
  LerPrestadorServico(inf);
  LerTomadorServico(inf);
  LerIntermediarioServico(inf);
  LerOrgaoGerador(inf);
  LerConstrucaoCivil(inf);
}

void TNFSeR_ABRASFv1::LerIdentificacaoRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoRps");
  if (!n) return;
  bool ok = false;
  NFSe->IdentificacaoRps.Numero = Texto(n, "Numero");
  NFSe->IdentificacaoRps.Serie = Texto(n, "Serie");
  NFSe->IdentificacaoRps.Tipo = FPAOwner()->StrToTipoRPS(ok, Texto(n, "Tipo"));
}

void TNFSeR_ABRASFv1::LerRpsSubstituido(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "RpsSubstituido");
  if (!n) return;
  bool ok = false;
  NFSe->RpsSubstituido.Numero = Texto(n, "Numero");
  NFSe->RpsSubstituido.Serie = Texto(n, "Serie");
  NFSe->RpsSubstituido.Tipo = FPAOwner()->StrToTipoRPS(ok, Texto(n, "Tipo"));
}

// ---------------------------------------------------------------------------
// Service and values

void TNFSeR_ABRASFv1::LerServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Servico");
  if (!n) return;
  auto& s = NFSe->Servico;
  LerValores(n);
  s.ItemListaServico = NormatizarItemListaServico(Texto(n, "ItemListaServico"));
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.CodigoCnae = Texto(n, "CodigoCnae");
  s.CodigoTributacaoMunicipio = Texto(n, "CodigoTributacaoMunicipio");
  s.Discriminacao = ComQuebrasDeLinha(Texto(n, "Discriminacao"));
  VerificarSeConteudoEhLista(s.Discriminacao);

  s.CodigoMunicipio = Primeiro(Texto(n, "CodigoMunicipio"), Texto(n, "MunicipioPrestacaoServico"));
  s.MunicipioIncidencia = StrToIntDef(s.CodigoMunicipio, 0);
  s.MunicipioPrestacaoServico.clear();
  s.xMunicipioIncidencia.clear();
  if (s.MunicipioIncidencia > 0) {
    std::string uf;
    const std::string nome = ObterNomeMunicipioUF(s.MunicipioIncidencia, uf);
    s.MunicipioPrestacaoServico = nome + "/" + uf;
    s.xMunicipioIncidencia = s.MunicipioPrestacaoServico;
  }
  NFSe->InformacoesComplementares = ComQuebrasDeLinha(Texto(n, "InformacoesComplementares"));
  LerItensServico(n);
}

void TNFSeR_ABRASFv1::LerItensServico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  for (const TVexaXmlNode* i : ANode->Childrens().FindAllAnyNs("ItensServico")) {
    auto* item = NFSe->Servico.ItemServico.New();
    item->Descricao = Texto(i, "Descricao");
    item->Quantidade = Decimal(i, "Quantidade");
    item->ValorUnitario = Decimal(i, "ValorUnitario", tcDe4);
  }
}

void TNFSeR_ABRASFv1::LerValores(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Valores");
  if (!n) return;
  auto& p = *FPAOwner();
  auto& v = NFSe->Servico.Valores;
  bool ok = false;
  v.ValorServicos = Decimal(n, "ValorServicos");
  v.ValorDeducoes = Decimal(n, "ValorDeducoes");
  v.ValorPis = Decimal(n, "ValorPis");
  v.ValorCofins = Decimal(n, "ValorCofins");
  v.ValorInss = Decimal(n, "ValorInss");
  v.ValorIr = Decimal(n, "ValorIr");
  v.ValorCsll = Decimal(n, "ValorCsll");
  v.IssRetido = p.StrToSituacaoTributaria(ok, Texto(n, "IssRetido"));
  v.ValorIss = Decimal(n, "ValorIss");
  v.OutrasRetencoes = Decimal(n, "OutrasRetencoes");
  v.BaseCalculo = Decimal(n, "BaseCalculo");
  v.Aliquota = NormatizarAliquota(Decimal(n, "Aliquota", tcDe4));
  v.ValorLiquidoNfse = Decimal(n, "ValorLiquidoNfse");
  v.ValorIssRetido = Decimal(n, "ValorIssRetido");
  v.DescontoCondicionado = Decimal(n, "DescontoCondicionado");
  v.DescontoIncondicionado = Decimal(n, "DescontoIncondicionado");

  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // An RPS keeps the withheld ISS and the net amount it states (the writer writes them
  // as the invoice holds them); an NFS-e gets them computed.
  if (tpXML != txmlRPS) {
    if (v.ValorIssRetido == 0) v.ValorIssRetido = v.IssRetido == stRetencao ? v.ValorIss : 0;
    // The net amount is always the computed one, whatever the document states.
    v.ValorLiquidoNfse = v.ValorServicos - v.RetencoesFederais - v.OutrasRetencoes - v.ValorIssRetido -
                         v.DescontoIncondicionado - v.DescontoCondicionado;
  }
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  NFSe->TipoRecolhimento = p.SituacaoTributariaDescricao(v.IssRetido);
}

// ---------------------------------------------------------------------------
// Provider

void TNFSeR_ABRASFv1::LerPrestadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "PrestadorServico");
  if (!n) return;
  LerIdentificacaoPrestador(n);
  NFSe->Prestador.RazaoSocial = FastStringReplace(Texto(n, "RazaoSocial"), "&amp;", "&", rfReplaceAll);
  NFSe->Prestador.NomeFantasia = Texto(n, "NomeFantasia");
  LerEnderecoPrestadorServico(n, "Endereco");
  LerContatoPrestador(n);
}

void TNFSeR_ABRASFv1::LerPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Prestador");
  if (n) LerIdentificacaoPrestador(n);
}

void TNFSeR_ABRASFv1::LerIdentificacaoPrestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoPrestador");
  if (!n) n = ANode;
  auto& id = NFSe->Prestador.IdentificacaoPrestador;
  std::string doc = Texto(n, "Cnpj");
  if (doc.empty()) {
    const TVexaXmlNode* cc = Filho(n, "CpfCnpj");
    doc = Primeiro(Texto(cc, "Cpf"), Texto(cc, "Cnpj"));
  }
  id.CpfCnpj = CompletarCnpj(doc);
  id.InscricaoMunicipal = Texto(n, "InscricaoMunicipal");
}

void TNFSeR_ABRASFv1::LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag) {
  const TVexaXmlNode* n = Filho(ANode, aTag.c_str());
  if (!n) return;
  auto& e = NFSe->Prestador.Endereco;
  LerEndereco(n, e);
  e.CodigoPais = ObterConteudo(Filho(n, "CodigoPais"), tcInt).AsInteger();
}

void TNFSeR_ABRASFv1::LerContatoPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Contato");
  if (!n) return;
  NFSe->Prestador.Contato.Telefone = Texto(n, "Telefone");
  NFSe->Prestador.Contato.Email = Texto(n, "Email");
}

// ---------------------------------------------------------------------------
// Taker

void TNFSeR_ABRASFv1::LerTomadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = FilhoOu(ANode, "TomadorServico", "Tomador");
  if (!n) return;
  LerIdentificacaoTomador(n);
  NFSe->Tomador.RazaoSocial = FastStringReplace(Texto(n, "RazaoSocial"), "&amp;", "&", rfReplaceAll);
  LerEnderecoTomador(n);
  LerContatoTomador(n);
}

void TNFSeR_ABRASFv1::LerIdentificacaoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoTomador");
  if (!n) return;
  auto& id = NFSe->Tomador.IdentificacaoTomador;
  id.CpfCnpj = LerCpfCnpj(n);
  id.InscricaoMunicipal = Texto(n, "InscricaoMunicipal");
  id.InscricaoEstadual = Texto(n, "InscricaoEstadual");
}

void TNFSeR_ABRASFv1::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Endereco");
  if (!n) return;
  LerEndereco(n, NFSe->Tomador.Endereco);
}

void TNFSeR_ABRASFv1::LerContatoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Contato");
  if (!n) return;
  NFSe->Tomador.Contato.Telefone = Texto(n, "Telefone");
  NFSe->Tomador.Contato.Email = Texto(n, "Email");
}

// ---------------------------------------------------------------------------
// Intermediary, construction, issuing body

void TNFSeR_ABRASFv1::LerIntermediarioServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IntermediarioServico");
  if (!n) return;
  auto& i = NFSe->Intermediario;
  i.RazaoSocial = Texto(n, "RazaoSocial");
  i.Identificacao.CpfCnpj = LerCpfCnpj(n);
  i.Identificacao.InscricaoMunicipal = Texto(n, "InscricaoMunicipal");
}

void TNFSeR_ABRASFv1::LerConstrucaoCivil(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "ConstrucaoCivil");
  if (!n) return;
  NFSe->ConstrucaoCivil.CodigoObra = Texto(n, "CodigoObra");
  NFSe->ConstrucaoCivil.Art = Texto(n, "Art");
}

void TNFSeR_ABRASFv1::LerOrgaoGerador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "OrgaoGerador");
  if (!n) return;
  NFSe->OrgaoGerador.CodigoMunicipio = Texto(n, "CodigoMunicipio");
  NFSe->OrgaoGerador.Uf = Texto(n, "Uf");
}

// ---------------------------------------------------------------------------
// RPS

bool TNFSeR_ABRASFv1::LerXmlRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* inf = Filho(ANode, "InfRps");
  if (!inf) return true;
  auto& p = *FPAOwner();
  bool ok = false;
  LerIdentificacaoRps(inf);
  // The RPS issue date is the invoice's issue date.
  NFSe->DataEmissao = LerDataEmissao(inf);
  NFSe->NaturezaOperacao = StrToNaturezaOperacao(ok, Texto(inf, "NaturezaOperacao"));
  NFSe->RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, Texto(inf, "RegimeEspecialTributacao"));
  NFSe->OptanteSimplesNacional = p.StrToSimNao(ok, Texto(inf, "OptanteSimplesNacional"));
  NFSe->IncentivadorCultural = p.StrToSimNao(ok, Texto(inf, "IncentivadorCultural"));
  NFSe->StatusRps = p.StrToStatusRPS(ok, Texto(inf, "Status"));
  LerRpsSubstituido(inf);
  LerServico(inf);
  LerPrestador(inf);
  LerTomadorServico(inf);
  LerIntermediarioServico(inf);
  LerConstrucaoCivil(inf);
  return true;
}

// ---------------------------------------------------------------------------
// Cancellation and substitution

void TNFSeR_ABRASFv1::LerNfseCancelamento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = FilhoOu(ANode, "NfseCancelamento", "CancelamentoNfse");
  if (n) LerConfirmacao(n);
}

void TNFSeR_ABRASFv1::LerConfirmacao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = FilhoOu(ANode, "Confirmacao", "ConfirmacaoCancelamento");
  if (!n) return;
  LerPedido(n);
  LerInfConfirmacaoCancelamento(n);
  auto& canc = NFSe->NfseCancelamento;
  if (canc.DataHora == 0) {
    canc.DataHora = LerDataHoraCancelamento(n);
    if (canc.DataHora > 0) NFSe->SituacaoNfse = snCancelado;
  }
}

void TNFSeR_ABRASFv1::LerPedido(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Pedido");
  if (n) LerInfPedidoCancelamento(n);
}

void TNFSeR_ABRASFv1::LerInfPedidoCancelamento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "InfPedidoCancelamento");
  if (!n) return;
  LerIdentificacaoNfse(n);
  NFSe->NfseCancelamento.Pedido.CodigoCancelamento = Texto(n, "CodigoCancelamento");
}

void TNFSeR_ABRASFv1::LerIdentificacaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "IdentificacaoNfse");
  if (!n) return;
  auto& id = NFSe->NfseCancelamento.Pedido.IdentificacaoNfse;
  id.Numero = Texto(n, "Numero");
  id.Cnpj = Texto(n, "Cnpj");
  id.InscricaoMunicipal = Texto(n, "InscricaoMunicipal");
  id.CodigoMunicipio = Texto(n, "CodigoMunicipio");
}

void TNFSeR_ABRASFv1::LerInfConfirmacaoCancelamento(const TVexaXmlNode* ANode) {
  NFSe->SituacaoNfse = snNormal;
  const TVexaXmlNode* n = Filho(ANode, "InfConfirmacaoCancelamento");
  if (!n) return;
  auto& canc = NFSe->NfseCancelamento;
  canc.Sucesso = ObterConteudo(Filho(n, "Sucesso"), tcBool).AsBoolean();
  canc.DataHora = LerDataHora(n);
  if (canc.DataHora > 0) NFSe->SituacaoNfse = snCancelado;
}

void TNFSeR_ABRASFv1::LerNfseSubstituicao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "NfseSubstituicao");
  if (n) LerSubstituicaoNfse(n);
}

void TNFSeR_ABRASFv1::LerSubstituicaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "SubstituicaoNfse");
  if (n) NFSe->NfseSubstituidora = Texto(n, "NfseSubstituidora");
}

}  // namespace vexa
