/*
 * Reads an EL document, either an RPS or an NFS-e, into NFSe. LerXml looks at the root to tell
 * which one it is and passes it to LerXmlRps or LerXmlNfse; both fill the common fields through
 * LerCamposRaiz and then call one method per group. A group that is missing leaves its fields of
 * the invoice as they were. Codes are decoded with the provider's tables and with those of the el
 * namespace, the same ones the writer uses.
 */
#include "EL.LerXml.hpp"

#include <cmath>

#include "EL.GravarXml.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The root's name decides before its children do, and namespaces are ignored in both. A root of
// another name is an NFS-e only when one of the three elements is directly under it; anything else
// is taken as an RPS.
bool EhNfse(const TVexaXmlNode& Raiz) {
  const std::string nome = Raiz.LocalName();
  if (nome == "Rps") return false;
  if (nome == "notasFiscais" || nome == "Nfse") return true;
  const auto& filhos = Raiz.Childrens();
  return filhos.FindAnyNs("notasFiscais") || filhos.FindAnyNs("nfeRpsNotaFiscal") || filhos.FindAnyNs("Nfse");
}

// Only elements count, so line breaks or comments between the tags do not make a group look
// filled.
bool TemElementos(const TVexaXmlNode& No) {
  for (const TVexaXmlNode* f : No.Childrens())
    if (f->NodeType() == ntElement) return true;
  return false;
}

// The value to the cent, a tie going to the even cent. The product of two amounts
// carries binary noise (3 x 1.115 is 3.34499...), so the cents are first taken to six
// decimals, where a decimal tie shows as one.
double ArredondarCentavoPar(double v) {
  // For 3 x 1.115 the product times 1e8 rounds to 334500000, which gives 334.5 cents, an exact
  // tie.
  const double centavos = std::round(v * 1e8) / 1e6;
  // Rounding down keeps resto between 0 and 1 for negative amounts too: -334.5 splits into -335
  // and 0.5.
  double inteiro = std::floor(centavos);
  const double resto = centavos - inteiro;
  // On a tie only an odd cent goes up: 334.5 stays at 334 (3.34), 335.5 becomes 336 (3.36).
  if (resto > 0.5 || (resto == 0.5 && std::fmod(inteiro, 2) != 0)) inteiro += 1;
  return inteiro / 100;
}

}  // namespace

bool TNFSeR_EL::LerXml() {
  // SimNao, TipoRPS and StatusRPS are the provider's tables.
  PrepararLeitura("TNFSeR_EL");

  // Has to live until the reading below ends, because root was obtained from it.
  const TDocumentoLido lido(*this);
  const TVexaXmlNode* root = lido.Raiz();

  tpXML = EhNfse(*root) ? txmlNFSe : txmlRPS;
  // The kind is kept in the invoice too, so it stays known after the reader is gone.
  NFSe->tpXML = tpXML;
  return tpXML == txmlNFSe ? LerXmlNfse(root) : LerXmlRps(root);
}

// The conversions report an unknown code in ok, which is not looked at: an unknown IssRetido, for
// instance, is read as stNormal.
void TNFSeR_EL::LerCamposRaiz(const TVexaXmlNode* ANode) {
  TNFSe& n = *NFSe;
  bool ok = false;
  n.CodigoVerificacao = LerStr(ANode, "Id");
  n.DataEmissao = LerData(ANode, "DataEmissao", tcDatHor);
  n.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "Observacao"));
  n.SituacaoNfse = StrToStatusNFSe(ok, LerStr(ANode, "Status"));
  n.Servico.Valores.IssRetido = el::StrToSituacaoTributaria(ok, LerStr(ANode, "IssRetido"));
}

bool TNFSeR_EL::LerXmlRps(const TVexaXmlNode* ANode) {
  TNFSe& n = *NFSe;
  bool ok = false;
  LerCamposRaiz(ANode);
  // The RPS's own status, so that the RPS is written again as it was read.
  n.StatusRps = FPAOwner()->StrToStatusRPS(ok, LerStr(ANode, "Status"));
  LerIdentificacaoRps(ANode);
  LerDadosPrestador(ANode);
  LerDadosTomador(ANode);
  LerIntermediarioServico(ANode);
  LerServicos(ANode);
  LerValores(ANode);
  LerRpsSubstituido(ANode);
  // Assigned only when the element exists, so an RPS without it does not erase a municipality
  // already in the invoice.
  if (Filho(ANode, "CodigoMunicipioPrestacao")) n.Servico.CodigoMunicipio = LerStr(ANode, "CodigoMunicipioPrestacao");
  return true;
}

bool TNFSeR_EL::LerXmlNfse(const TVexaXmlNode* ANode) {
  TNFSe& n = *NFSe;
  n.SituacaoNfse = snNormal;

  // The note data of a service answer.
  const TVexaXmlNode* resposta = Filho(ANode, "notasFiscais");
  // The second name is tried only when the first is absent; with neither, the numbers come from
  // IdentificacaoNfse alone.
  if (!resposta) resposta = Filho(ANode, "nfeRpsNotaFiscal");
  if (resposta) {
    n.Numero = LerStr(resposta, "numero");
    n.IdentificacaoRps.Numero = LerStr(resposta, "rpsNumero");
  }

  // The note can be inside an answer or be the root itself, and in the second case the groups are
  // looked for directly under ANode.
  const TVexaXmlNode* nfse = Filho(ANode, "Nfse");
  if (!nfse) nfse = ANode;
  LerCamposRaiz(nfse);
  // Needs the verification code that LerCamposRaiz has just read.
  n.Link = TextoDeLink(n.CodigoVerificacao);
  // Comes after the answer's data, so when the note has its own identification, its numbers
  // replace those taken from notasFiscais or nfeRpsNotaFiscal.
  LerIdentificacaoNfse(nfse);
  LerDadosPrestador(nfse);
  LerDadosTomador(nfse);
  LerServicos(nfse);
  LerValores(nfse);
  return true;
}

void TNFSeR_EL::LerIdentificacaoRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "IdentificacaoRps");
  if (!no) return;
  auto& rps = NFSe->IdentificacaoRps;
  bool ok = false;
  rps.Numero = LerStr(no, "Numero");
  rps.Serie = LerStr(no, "Serie");
  rps.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(no, "Tipo"));
}

void TNFSeR_EL::LerIdentificacaoNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "IdentificacaoNfse");
  if (!no) return;
  TNFSe& n = *NFSe;
  bool ok = false;
  n.Numero = LerStr(no, "Numero");
  // The identifier of a note is its number, while GerarXml makes that of an RPS from number and
  // series.
  n.InfID.ID = n.Numero;
  n.IdentificacaoRps.Numero = LerStr(no, "NumeroRps");
  n.IdentificacaoRps.Serie = LerStr(no, "Serie");
  n.IdentificacaoRps.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(no, "Tipo"));
}

void TNFSeR_EL::LerRpsSubstituido(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "RpsSubstituido");
  if (!no) return;
  // The identifier is the number's digits, the series, and zeros in front: the
  // leading digits are the number, what follows them the series.
  const std::string id = LerStr(no, "Id");
  // With twelve zeros and "45B", the digits end at position 14, the zeros at 12, and the result is
  // number "45" and series "B".
  size_t fimNumero = 0;
  while (fimNumero < id.size() && id[fimNumero] >= '0' && id[fimNumero] <= '9') ++fimNumero;
  // Stops one short of the last digit, so a number made only of zeros is read as "0" and not as
  // empty. An empty Id gives an empty number and series.
  size_t iniNumero = 0;
  while (iniNumero + 1 < fimNumero && id[iniNumero] == '0') ++iniNumero;
  auto& s = NFSe->RpsSubstituido;
  s.Numero = id.substr(iniNumero, fimNumero - iniNumero);
  s.Serie = id.substr(fimNumero);
}

// Callers pass the result of Filho directly, so a null node means an absent group and changes
// nothing; LerEndereco and LerContato follow the same rule. IndicacaoCpfCnpj is not read, as the
// document's length already tells it.
void TNFSeR_EL::LerIdentificacao(const TVexaXmlNode* ANode, TIdentificacao& Id) {
  if (!ANode) return;
  Id.CpfCnpj = LerStr(ANode, "CpfCnpj");
  Id.InscricaoMunicipal = LerStr(ANode, "InscricaoMunicipal");
  Id.InscricaoEstadual = LerStr(ANode, "InscricaoEstadual");
}

void TNFSeR_EL::LerEndereco(const TVexaXmlNode* ANode, TEndereco& e) {
  if (!ANode) return;
  e.TipoLogradouro = LerStr(ANode, "LogradouroTipo");
  e.Endereco = LerStr(ANode, "Logradouro");
  e.Numero = LerStr(ANode, "LogradouroNumero");
  e.Complemento = LerStr(ANode, "LogradouroComplemento");
  e.Bairro = LerStr(ANode, "Bairro");
  e.CodigoMunicipio = LerStr(ANode, "CodigoMunicipio");
  e.UF = LerStr(ANode, "Uf");
  e.CEP = LerStr(ANode, "Cep");
  e.xMunicipio = LerStr(ANode, "Municipio");
}

void TNFSeR_EL::LerContato(const TVexaXmlNode* ANode, TContato& c) {
  if (!ANode) return;
  c.Telefone = LerStr(ANode, "Telefone");
  c.Email = LerStr(ANode, "Email");
}

// One ok serves the four conversions and is not checked, so an unknown code does not stop the
// reading of the provider.
void TNFSeR_EL::LerDadosPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "DadosPrestador");
  if (!no) return;
  TNFSe& n = *NFSe;
  auto& prov = *FPAOwner();
  bool ok = false;
  n.NaturezaOperacao = StrToNaturezaOperacao(ok, LerStr(no, "NaturezaOperacao"));
  n.RegimeEspecialTributacao = el::StrToRegimeEspecialTributacao(ok, LerStr(no, "RegimeEspecialTributacao"));
  n.OptanteSimplesNacional = prov.StrToSimNao(ok, LerStr(no, "OptanteSimplesNacional"));
  n.IncentivadorCultural = prov.StrToSimNao(ok, LerStr(no, "IncentivadorCultural"));
  n.Prestador.RazaoSocial = LerStr(no, "RazaoSocial");
  n.Prestador.NomeFantasia = LerStr(no, "NomeFantasia");
  LerIdentificacao(Filho(no, "IdentificacaoPrestador"), n.Prestador.IdentificacaoPrestador);
  LerEndereco(Filho(no, "Endereco"), n.Prestador.Endereco);
  LerContato(Filho(no, "Contato"), n.Prestador.Contato);
}

void TNFSeR_EL::LerDadosTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "DadosTomador");
  if (!no) return;
  auto& t = NFSe->Tomador;
  t.RazaoSocial = LerStr(no, "RazaoSocial");
  t.NomeFantasia = LerStr(no, "NomeFantasia");
  LerIdentificacao(Filho(no, "IdentificacaoTomador"), t.IdentificacaoTomador);
  LerEndereco(Filho(no, "Endereco"), t.Endereco);
  LerContato(Filho(no, "Contato"), t.Contato);
}

// Used for the RPS only; LerXmlNfse does not call it.
void TNFSeR_EL::LerIntermediarioServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "IntermediarioServico");
  if (!no) return;
  auto& i = NFSe->Intermediario;
  i.RazaoSocial = LerStr(no, "RazaoSocial");
  i.Identificacao.CpfCnpj = LerStr(no, "CpfCnpj");
  i.Identificacao.InscricaoMunicipal = LerStr(no, "InscricaoMunicipal");
}

void TNFSeR_EL::LerServicos(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* servicos = Filho(ANode, "Servicos");
  if (!servicos) return;
  // In the usual form each Servico is an item: two of them under one Servicos give two entries in
  // ItemServico.
  TVexaXmlNodeArray itens = Filhos(servicos, "Servico");
  // A Servicos without Servico elements is itself the item (each Servicos, if several),
  // unless it holds no element at all: an invoice without items is written that way.
  if (itens.empty() && TemElementos(*servicos)) itens = Filhos(ANode, "Servicos");

  auto& s = NFSe->Servico;
  // The document's items replace those of the invoice.
  s.ItemServico.Clear();
  for (const TVexaXmlNode* no : itens) {
    const std::string codigo = LerStr(no, "CodigoServico116");
    // These fields belong to the service as a whole and are overwritten at each turn, so with
    // several items they end with the last one's values. The item itself keeps its code as it was
    // written.
    s.ItemListaServico = NormatizarItemListaServico(OnlyNumber(codigo));
    s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
    s.CodigoCnae = LerStr(no, "CodigoCnae");

    auto* it = s.ItemServico.New();
    it->CodLCServ = codigo;
    it->CodServ = LerStr(no, "CodigoServicoMunicipal");
    it->CodigoCnae = s.CodigoCnae;
    it->Quantidade = LerDec(no, "Quantidade", tcDe4);
    it->Unidade = LerStr(no, "Unidade");
    it->ValorUnitario = LerDec(no, "ValorServico", tcDe2);
    it->Descricao = RestaurarQuebras(LerStr(no, "Descricao"));
    it->Aliquota = LerDec(no, "Aliquota", tcDe4);
    it->ValorISS = LerDec(no, "ValorIssqn", tcDe4);
    it->ValorDeducoes = LerDec(no, "ValorDesconto", tcDe2);
    // Calculated because the writer's layout has no total per item. It uses the quantity and unit
    // price read above, so it must stay after them.
    it->ValorTotal = ArredondarCentavoPar(it->Quantidade * it->ValorUnitario);
  }
}

void TNFSeR_EL::LerValores(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Valores");
  if (!no) return;
  auto& v = NFSe->Servico.Valores;
  v.ValorServicos = LerDec(no, "ValorServicos");
  v.ValorIss = LerDec(no, "ValorIss");
  v.ValorLiquidoNfse = LerDec(no, "ValorLiquidoNfse");
  v.ValorDeducoes = LerDec(no, "ValorDeducoes");
  v.ValorPis = LerDec(no, "ValorPis");
  v.ValorCofins = LerDec(no, "ValorCofins");
  v.ValorInss = LerDec(no, "ValorInss");
  v.ValorIr = LerDec(no, "ValorIr");
  v.ValorCsll = LerDec(no, "ValorCsll");
  // The RPS names it ValorOutrasRetencoes, the service's NFS-e OutrasRetencoes.
  v.OutrasRetencoes = LerDec(no, Filho(no, "OutrasRetencoes") ? "OutrasRetencoes" : "ValorOutrasRetencoes");
  v.ValorIssRetido = LerDec(no, "ValorIssRetido");
  v.OutrosDescontos = LerDec(no, "OutrosDescontos");

  // The derived amounts come after all the readings they use. Services of 1000.00 with deductions
  // of 100.00 give a base of 900.00.
  v.BaseCalculo = v.ValorServicos - v.ValorDeducoes;
  // Adds the five federal amounts only; the retained ISS and the other retentions stay out.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // Deductions do not lower this total. The two discounts are not read from the group, so they
  // count with the values the invoice already has.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

}  // namespace vexa
