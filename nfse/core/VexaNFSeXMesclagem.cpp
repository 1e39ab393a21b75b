#include "VexaNFSeXMesclagem.hpp"

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

const TNFSe& NovaNfse() {
  static const TNFSe nova;
  return nova;
}

// Values as an alert shows them: texts quoted, dates as the pt-BR profile writes them.
std::string Mostrar(const std::string& AValor, bool) { return "\"" + AValor + "\""; }
std::string Mostrar(bool AValor, bool) { return AValor ? "sim" : "não"; }
std::string Mostrar(double AValor, bool AData) {
  if (AData) return AValor == 0 ? std::string("nenhuma") : FormatDateTimeBr(AValor);
  char b[64];
  std::snprintf(b, sizeof b, "%.10g", AValor);
  return b;
}
template <class T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
std::string Mostrar(T AValor, bool) {
  return std::to_string(static_cast<long long>(AValor));
}

// The invoice's name of a fact: the last member of its path ("NfseCancelamento.DataHora"
// is "DataHora").
std::string NomeDoFato(std::string_view ACaminho) {
  const size_t ponto = ACaminho.rfind('.');
  return std::string(ponto == std::string_view::npos ? ACaminho : ACaminho.substr(ponto + 1));
}

// The passes of a merge: which listing is stored (over the cancellation and substitution
// facts), and the merge itself.
enum class TPasso { Escolher, Mesclar };

struct TMesclagem {
  TNFSe& Mantida;
  TNFSe& Outra;
  TMesclagemListagens& Resultado;
  TPasso Passo = TPasso::Mesclar;
  // The facts at hand are the cancellation and substitution ones.
  bool NoEstado = false;

  // One fact: AAcesso gives it from an invoice (each of the two and a new one); ACaminho,
  // its path in the invoice, is read only when it is to be alerted.
  template <class TAcesso>
  void Campo(const char* ACaminho, TAcesso AAcesso, bool AData = false) {
    if (Passo != TPasso::Mesclar) return Estado(AAcesso);
    auto& m = AAcesso(Mantida);
    const auto& o = AAcesso(static_cast<const TNFSe&>(Outra));
    if (o == m) return;
    const auto& nova = AAcesso(NovaNfse());
    const bool guardaOutra = Resultado.GuardarOutra;
    if (o == nova) {
      // The stored listing's, or one the invoice takes from the first where the later
      // one is stored - but never a cancellation or substitution it does not carry.
      if (!guardaOutra) return;
      if (!NoEstado) {
        Resultado.Completou = true;
        return;
      }
      Divergencia(ACaminho, AAcesso, m, o, AData).SoNaPrimeira = true;
      Resultado.DeixouEstado = true;
      m = o;
      return;
    }
    if (m == nova) {
      m = o;
      if (!guardaOutra) Resultado.Completou = true;
      return;
    }
    Divergencia(ACaminho, AAcesso, m, o, AData);
    if (guardaOutra) m = o;
  }

  // A cancellation or substitution fact, in the pass that chooses the listing stored.
  template <class TAcesso>
  void Estado(TAcesso AAcesso) {
    const auto& m = AAcesso(static_cast<const TNFSe&>(Mantida));
    const auto& nova = AAcesso(NovaNfse());
    if (!(m == nova))
      Resultado.GuardadaComEstado = true;  // the first listing states it
    else if (!(AAcesso(static_cast<const TNFSe&>(Outra)) == nova))
      Resultado.GuardarOutra = true;  // the later listing states what the first leaves unstated
  }

  // Out of the way of the facts that agree, the common case.
  template <class TAcesso, class T>
  [[gnu::cold, gnu::noinline]] TDivergenciaListagens& Divergencia(const char* ACaminho, TAcesso AAcesso, const T& APrimeira, const T& AOutra,
                                     bool AData) {
    Resultado.Divergencias.push_back({NomeDoFato(ACaminho), Mostrar(APrimeira, AData), Mostrar(AOutra, AData), false,
                                      false, [AAcesso, v = T(APrimeira)](const TNFSe& n) { return AAcesso(n) == v; }});
    return Resultado.Divergencias.back();
  }

  // A list: the stored listing's items; the other one's when the stored one has none.
  template <class TAcesso>
  void Lista(const char* ACaminho, TAcesso AAcesso) {
    if (Passo != TPasso::Mesclar) return;
    auto& m = AAcesso(Mantida);
    auto& o = AAcesso(Outra);
    const bool guardaOutra = Resultado.GuardarOutra;
    if (o.Count() == 0) {
      if (guardaOutra && m.Count() > 0) Resultado.Completou = true;
      return;
    }
    if (m.Count() == 0) {
      m.TakeItems(o);
      if (!guardaOutra) Resultado.Completou = true;
      return;
    }
    if (o.Count() != m.Count())
      Resultado.Divergencias.push_back(
          {NomeDoFato(ACaminho), std::to_string(m.Count()), std::to_string(o.Count()), true, false,
           [AAcesso, itens = m.Count()](const TNFSe& n) { return AAcesso(n).Count() == itens; }});
    if (guardaOutra) m.ReplaceWith(o);
  }
};

// A fact at the path C of the invoice, and one that is a date.
#define QV_FATO(m, C) m.Campo(#C, [](auto& n) -> auto& { return n.C; })
#define QV_DATA(m, C) m.Campo(#C, [](auto& n) -> auto& { return n.C; }, true)
// A fact at the path C of the group the accessor a gives.
#define QV_FATO_DE(m, a, C) m.Campo(#C, [a](auto& x) -> auto& { return a(x).C; })

template <class TAcesso>
void Identificacao(TMesclagem& m, TAcesso a) {
  QV_FATO_DE(m, a, CpfCnpj);
  QV_FATO_DE(m, a, InscricaoMunicipal);
  QV_FATO_DE(m, a, InscricaoEstadual);
  QV_FATO_DE(m, a, DocEstrangeiro);
  QV_FATO_DE(m, a, Tipo);
  QV_FATO_DE(m, a, Nif);
  QV_FATO_DE(m, a, CAEPF);
  QV_FATO_DE(m, a, cNaoNIF);
}

template <class TAcesso>
void Endereco(TMesclagem& m, TAcesso a) {
  QV_FATO_DE(m, a, EnderecoInformado);
  QV_FATO_DE(m, a, TipoLogradouro);
  QV_FATO_DE(m, a, Endereco);
  QV_FATO_DE(m, a, Numero);
  QV_FATO_DE(m, a, Complemento);
  QV_FATO_DE(m, a, TipoBairro);
  QV_FATO_DE(m, a, Bairro);
  QV_FATO_DE(m, a, CodigoMunicipio);
  QV_FATO_DE(m, a, UF);
  QV_FATO_DE(m, a, CEP);
  QV_FATO_DE(m, a, xMunicipio);
  QV_FATO_DE(m, a, CodigoPais);
  QV_FATO_DE(m, a, xPais);
  QV_FATO_DE(m, a, PontoReferencia);
}

template <class TAcesso>
void Contato(TMesclagem& m, TAcesso a) {
  QV_FATO_DE(m, a, Telefone);
  QV_FATO_DE(m, a, Email);
  QV_FATO_DE(m, a, DDD);
  QV_FATO_DE(m, a, TipoTelefone);
  QV_FATO_DE(m, a, xSite);
}

template <class TAcesso>
void ValoresNfse(TMesclagem& m, TAcesso a) {
  QV_FATO_DE(m, a, BaseCalculo);
  QV_FATO_DE(m, a, Aliquota);
  QV_FATO_DE(m, a, ValorIss);
  QV_FATO_DE(m, a, ValorLiquidoNfse);
  QV_FATO_DE(m, a, vCalcDR);
  QV_FATO_DE(m, a, tpBM);
  QV_FATO_DE(m, a, vCalcBM);
  QV_FATO_DE(m, a, vTotalRet);
}

// The NFS-e's cancellation and substitution: the situation, the cancellation group and
// its reasons, the NFS-e that substitutes it and the status of its RPS (a status
// "cancelled" cancels the NFS-e in the layouts that say so).
void DoEstado(TMesclagem& m) {
  m.NoEstado = true;
  QV_FATO(m, Situacao);
  QV_FATO(m, SituacaoNfse);
  QV_FATO(m, StatusRps);
  QV_FATO(m, NfseCancelamento.ID);
  QV_FATO(m, NfseCancelamento.InfID.ID);
  QV_FATO(m, NfseCancelamento.Pedido.InfID.ID);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.Numero);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.Cnpj);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.InscricaoMunicipal);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.CodigoMunicipio);
  QV_FATO(m, NfseCancelamento.Pedido.CodigoCancelamento);
  QV_FATO(m, NfseCancelamento.Sucesso);
  QV_DATA(m, NfseCancelamento.DataHora);
  QV_FATO(m, MotivoCancelamento);
  QV_FATO(m, JustificativaCancelamento);
  QV_FATO(m, CodigoCancelamento);
  QV_FATO(m, NfseSubstituidora);
  m.NoEstado = false;
}

// The NFS-e itself: its identification, what it substitutes and what the tax authority
// computed.
void DaNfse(TMesclagem& m) {
  QV_FATO(m, CodigoVerificacao);
  QV_FATO(m, InfID.ID);
  QV_DATA(m, DataEmissao);
  QV_DATA(m, Competencia);
  QV_FATO(m, ChaveAcesso);
  QV_FATO(m, Link);
  QV_FATO(m, NumeroLote);
  QV_DATA(m, dhRecebimento);
  QV_FATO(m, NfseSubstituida);
  QV_FATO(m, subst.chSubstda);
  QV_FATO(m, subst.cMotivo);
  QV_FATO(m, subst.xMotivo);
  QV_FATO(m, ValorCredito);
  QV_FATO(m, OrgaoGerador.CodigoMunicipio);
  QV_FATO(m, OrgaoGerador.Uf);
  ValoresNfse(m, [](auto& x) -> auto& { return x.ValoresNfse; });
  QV_FATO(m, IdentificacaoRemessa);
  QV_FATO(m, cNFSe);
  QV_FATO(m, ModeloNFSe);
  QV_FATO(m, Assinatura);
  QV_FATO(m, verAplic);
  QV_FATO(m, DescricaoCodigoTributacaoMunicipio);
  QV_FATO(m, EqptoRecibo);
  QV_DATA(m, Vencimento);
  QV_FATO(m, infNFSe.ID);
  QV_FATO(m, infNFSe.xLocEmi);
  QV_FATO(m, infNFSe.xLocPrestacao);
  QV_FATO(m, infNFSe.nNFSe);
  QV_FATO(m, infNFSe.cLocIncid);
  QV_FATO(m, infNFSe.xLocIncid);
  QV_FATO(m, infNFSe.xTribNac);
  QV_FATO(m, infNFSe.xTribMun);
  QV_FATO(m, infNFSe.xNBS);
  QV_FATO(m, infNFSe.verAplic);
  QV_FATO(m, infNFSe.ambGer);
  QV_FATO(m, infNFSe.tpEmis);
  QV_FATO(m, infNFSe.procEmi);
  QV_FATO(m, infNFSe.cStat);
  QV_DATA(m, infNFSe.dhProc);
  QV_FATO(m, infNFSe.nDFSe);
  ValoresNfse(m, [](auto& x) -> auto& { return x.infNFSe.valores; });
  Identificacao(m, [](auto& x) -> auto& { return x.infNFSe.emit.Identificacao; });
  QV_FATO(m, infNFSe.emit.RazaoSocial);
  QV_FATO(m, infNFSe.emit.NomeFantasia);
  Endereco(m, [](auto& x) -> auto& { return x.infNFSe.emit.Endereco; });
  Contato(m, [](auto& x) -> auto& { return x.infNFSe.emit.Contato; });
}

// The RPS the NFS-e came from and what it declares.
void DoRps(TMesclagem& m) {
  QV_FATO(m, IdentificacaoRps.Numero);
  QV_FATO(m, IdentificacaoRps.Serie);
  QV_FATO(m, IdentificacaoRps.Tipo);
  QV_DATA(m, DataEmissaoRps);
  QV_FATO(m, RpsSubstituido.Numero);
  QV_FATO(m, RpsSubstituido.Serie);
  QV_FATO(m, RpsSubstituido.Tipo);
  QV_FATO(m, NaturezaOperacao);
  QV_FATO(m, RegimeEspecialTributacao);
  QV_FATO(m, OptanteSimplesNacional);
  QV_FATO(m, OptanteMEISimei);
  QV_DATA(m, DataOptanteSimplesNacional);
  QV_FATO(m, LogradouLocalPrestacaoServico);
  QV_FATO(m, IncentivadorCultural);
  QV_FATO(m, Producao);
  QV_FATO(m, SeriePrestacao);
  QV_FATO(m, DeducaoMateriais);
  QV_DATA(m, DataPagamento);
  QV_FATO(m, OutrasInformacoes);
  QV_FATO(m, TipoEmissao);
  QV_FATO(m, EmpreitadaGlobal);
  QV_FATO(m, Canhoto);
  QV_FATO(m, infAdicAT);
  QV_FATO(m, TipoRecolhimento);
  QV_FATO(m, RegRec);
  QV_FATO(m, FrmRec);
  QV_FATO(m, TipoTributacaoRPS);
  QV_FATO(m, Transacao);
  QV_FATO(m, InformacoesComplementares);
  QV_FATO(m, PercentualCargaTributaria);
  QV_FATO(m, ValorCargaTributaria);
  QV_FATO(m, PercentualCargaTributariaMunicipal);
  QV_FATO(m, ValorCargaTributariaMunicipal);
  QV_FATO(m, PercentualCargaTributariaEstadual);
  QV_FATO(m, ValorCargaTributariaEstadual);
  QV_FATO(m, TipoNota);
  QV_FATO(m, SiglaUF);
  QV_FATO(m, EspecieDocumento);
  QV_FATO(m, SerieTalonario);
  QV_FATO(m, FormaPagamento);
  QV_FATO(m, NumeroParcelas);
  QV_FATO(m, id_sis_legado);
  QV_FATO(m, SituacaoTrib);
  QV_FATO(m, refNF);
  QV_FATO(m, tpEmit);
  QV_FATO(m, OptanteSN);
  QV_FATO(m, RegimeApuracaoSN);
  QV_FATO(m, cMotivoEmisTI);
  QV_FATO(m, CondicaoPagamento.Condicao);
  QV_FATO(m, CondicaoPagamento.QtdParcela);
  QV_DATA(m, CondicaoPagamento.DataCriacao);
  QV_DATA(m, CondicaoPagamento.DataVencimento);
  QV_FATO(m, CondicaoPagamento.InstrucaoPagamento);
  QV_FATO(m, CondicaoPagamento.CodigoVencimento);
  m.Lista("CondicaoPagamento.Parcelas", [](auto& x) -> auto& { return x.CondicaoPagamento.Parcelas; });
  m.Lista("Quartos", [](auto& x) -> auto& { return x.Quartos; });
  m.Lista("Despesa", [](auto& x) -> auto& { return x.Despesa; });
  m.Lista("email", [](auto& x) -> auto& { return x.email; });
  m.Lista("Genericos", [](auto& x) -> auto& { return x.Genericos; });
  QV_FATO(m, ConstrucaoCivil.CodigoObra);
  QV_FATO(m, ConstrucaoCivil.Art);
  Endereco(m, [](auto& x) -> auto& { return x.ConstrucaoCivil.Endereco; });
  QV_FATO(m, ConstrucaoCivil.nCei);
  QV_FATO(m, ConstrucaoCivil.nProj);
  QV_FATO(m, ConstrucaoCivil.nMatri);
  QV_FATO(m, ConstrucaoCivil.nNumeroEncapsulamento);
  QV_FATO(m, ConstrucaoCivil.inscImobFisc);
  QV_FATO(m, Transportadora.xNomeTrans);
  QV_FATO(m, Transportadora.xCpfCnpjTrans);
  QV_FATO(m, Transportadora.xInscEstTrans);
  QV_FATO(m, Transportadora.xPlacaTrans);
  QV_FATO(m, Transportadora.xEndTrans);
  QV_FATO(m, Transportadora.cMunTrans);
  QV_FATO(m, Transportadora.xMunTrans);
  QV_FATO(m, Transportadora.xUFTrans);
  QV_FATO(m, Transportadora.cPaisTrans);
  QV_FATO(m, Transportadora.xPaisTrans);
  QV_FATO(m, Transportadora.vTipoFreteTrans);
}

void DasPartes(TMesclagem& m) {
  Identificacao(m, [](auto& x) -> auto& { return x.Prestador.IdentificacaoPrestador; });
  QV_FATO(m, Prestador.RazaoSocial);
  QV_FATO(m, Prestador.NomeFantasia);
  Endereco(m, [](auto& x) -> auto& { return x.Prestador.Endereco; });
  Contato(m, [](auto& x) -> auto& { return x.Prestador.Contato; });
  QV_FATO(m, Prestador.cUF);
  QV_FATO(m, Prestador.crc);
  QV_FATO(m, Prestador.crc_estado);
  QV_FATO(m, Prestador.ValorReceitaBruta);
  QV_FATO(m, Prestador.Anexo);
  QV_DATA(m, Prestador.DataInicioAtividade);
  Identificacao(m, [](auto& x) -> auto& { return x.Tomador.IdentificacaoTomador; });
  QV_FATO(m, Tomador.RazaoSocial);
  QV_FATO(m, Tomador.NomeFantasia);
  Endereco(m, [](auto& x) -> auto& { return x.Tomador.Endereco; });
  Contato(m, [](auto& x) -> auto& { return x.Tomador.Contato; });
  QV_FATO(m, Tomador.AtualizaTomador);
  QV_FATO(m, Tomador.TomadorExterior);
  Identificacao(m, [](auto& x) -> auto& { return x.Intermediario.Identificacao; });
  QV_FATO(m, Intermediario.RazaoSocial);
  QV_FATO(m, Intermediario.IssRetido);
  Endereco(m, [](auto& x) -> auto& { return x.Intermediario.Endereco; });
  Contato(m, [](auto& x) -> auto& { return x.Intermediario.Contato; });
  QV_FATO(m, Intermediario.CodigoMunicipio);
}

void DoServico(TMesclagem& m) {
  QV_FATO(m, Servico.ItemListaServico);
  QV_FATO(m, Servico.CodigoCnae);
  QV_FATO(m, Servico.CodigoTributacaoMunicipio);
  QV_FATO(m, Servico.xCodigoTributacaoMunicipio);
  QV_FATO(m, Servico.Discriminacao);
  QV_FATO(m, Servico.CodigoMunicipio);
  QV_FATO(m, Servico.MunicipioPrestacaoServico);
  QV_FATO(m, Servico.CodigoPais);
  QV_FATO(m, Servico.xPais);
  QV_FATO(m, Servico.ExigibilidadeISS);
  QV_FATO(m, Servico.MunicipioIncidencia);
  QV_FATO(m, Servico.NumeroProcesso);
  QV_FATO(m, Servico.xItemListaServico);
  QV_FATO(m, Servico.ResponsavelRetencao);
  QV_FATO(m, Servico.Descricao);
  QV_FATO(m, Servico.Operacao);
  QV_FATO(m, Servico.Tributacao);
  QV_FATO(m, Servico.UFPrestacao);
  QV_FATO(m, Servico.ValorCargaTributaria);
  QV_FATO(m, Servico.PercentualCargaTributaria);
  QV_FATO(m, Servico.FonteCargaTributaria);
  QV_FATO(m, Servico.ValorTotalRecebido);
  QV_FATO(m, Servico.PrestadoEmViasPublicas);
  QV_FATO(m, Servico.LocalPrestacao);
  QV_FATO(m, Servico.TipoLancamento);
  QV_FATO(m, Servico.CodigoNBS);
  QV_FATO(m, Servico.CodigoInterContr);
  QV_FATO(m, Servico.IdentifNaoExigibilidade);
  QV_FATO(m, Servico.xMunicipioIncidencia);
  QV_FATO(m, Servico.CFPS);
  Endereco(m, [](auto& x) -> auto& { return x.Servico.Endereco; });
  QV_FATO(m, Servico.InfAdicional);
  QV_FATO(m, Servico.xFormaPagamento);
  m.Lista("Servico.ItemServico", [](auto& x) -> auto& { return x.Servico.ItemServico; });
  m.Lista("Servico.Deducao", [](auto& x) -> auto& { return x.Servico.Deducao; });
  m.Lista("Servico.Imposto", [](auto& x) -> auto& { return x.Servico.Imposto; });
  QV_FATO(m, Servico.Valores.ValorServicos);
  QV_FATO(m, Servico.Valores.ValorDeducoes);
  QV_FATO(m, Servico.Valores.ValorPis);
  QV_FATO(m, Servico.Valores.ValorCofins);
  QV_FATO(m, Servico.Valores.ValorInss);
  QV_FATO(m, Servico.Valores.ValorIr);
  QV_FATO(m, Servico.Valores.ValorCsll);
  QV_FATO(m, Servico.Valores.ValorCpp);
  QV_FATO(m, Servico.Valores.IssRetido);
  QV_FATO(m, Servico.Valores.ValorIss);
  QV_FATO(m, Servico.Valores.OutrasRetencoes);
  QV_FATO(m, Servico.Valores.BaseCalculo);
  QV_FATO(m, Servico.Valores.Aliquota);
  QV_FATO(m, Servico.Valores.AliquotaSN);
  QV_FATO(m, Servico.Valores.AliquotaPis);
  QV_FATO(m, Servico.Valores.AliquotaCofins);
  QV_FATO(m, Servico.Valores.AliquotaInss);
  QV_FATO(m, Servico.Valores.AliquotaIr);
  QV_FATO(m, Servico.Valores.AliquotaCsll);
  QV_FATO(m, Servico.Valores.AliquotaCpp);
  QV_FATO(m, Servico.Valores.OutrosDescontos);
  QV_FATO(m, Servico.Valores.ValorLiquidoNfse);
  QV_FATO(m, Servico.Valores.ValorIssRetido);
  QV_FATO(m, Servico.Valores.DescontoCondicionado);
  QV_FATO(m, Servico.Valores.DescontoIncondicionado);
  QV_FATO(m, Servico.Valores.JustificativaDeducao);
  QV_FATO(m, Servico.Valores.dsImpostos);
  QV_FATO(m, Servico.Valores.valorOutrasRetencoes);
  QV_FATO(m, Servico.Valores.DescricaoOutrasRetencoes);
  QV_FATO(m, Servico.Valores.ValorRepasse);
  QV_FATO(m, Servico.Valores.ValorDespesasNaoTributaveis);
  QV_FATO(m, Servico.Valores.ValorTotalRecebido);
  QV_FATO(m, Servico.Valores.ValorTotalTributos);
  QV_FATO(m, Servico.Valores.IrrfIndenizacao);
  QV_FATO(m, Servico.Valores.RetidoPis);
  QV_FATO(m, Servico.Valores.RetidoCofins);
  QV_FATO(m, Servico.Valores.RetidoInss);
  QV_FATO(m, Servico.Valores.RetidoIr);
  QV_FATO(m, Servico.Valores.RetidoCsll);
  QV_FATO(m, Servico.Valores.RetidoCpp);
  QV_FATO(m, Servico.Valores.QtdeDiaria);
  QV_FATO(m, Servico.Valores.ValorTaxaTurismo);
  QV_FATO(m, Servico.Valores.ValorRecebido);
  QV_FATO(m, Servico.Valores.AliquotaDeducoes);
  m.Lista("Servico.Valores.DocDeducao", [](auto& x) -> auto& { return x.Servico.Valores.DocDeducao; });
  QV_FATO(m, Servico.Valores.TipoDeducao);
  QV_FATO(m, Servico.Valores.RetencoesFederais);
  QV_FATO(m, Servico.Valores.ValorTotalNotaFiscal);
  QV_FATO(m, Servico.Valores.totalAproxTrib);
}

// The national layout's groups of the service.
void DoServicoNacional(TMesclagem& m) {
  QV_FATO(m, Servico.Valores.tribMun.tribISSQN);
  QV_FATO(m, Servico.Valores.tribMun.cPaisResult);
  QV_FATO(m, Servico.Valores.tribMun.tpBM);
  QV_FATO(m, Servico.Valores.tribMun.nBM);
  QV_FATO(m, Servico.Valores.tribMun.vRedBCBM);
  QV_FATO(m, Servico.Valores.tribMun.pRedBCBM);
  QV_FATO(m, Servico.Valores.tribMun.tpSusp);
  QV_FATO(m, Servico.Valores.tribMun.nProcesso);
  QV_FATO(m, Servico.Valores.tribMun.tpImunidade);
  QV_FATO(m, Servico.Valores.tribMun.pAliq);
  QV_FATO(m, Servico.Valores.tribMun.tpRetISSQN);
  QV_FATO(m, Servico.Valores.tribFed.CST);
  QV_FATO(m, Servico.Valores.tribFed.vBCPisCofins);
  QV_FATO(m, Servico.Valores.tribFed.pAliqPis);
  QV_FATO(m, Servico.Valores.tribFed.pAliqCofins);
  QV_FATO(m, Servico.Valores.tribFed.vPis);
  QV_FATO(m, Servico.Valores.tribFed.vCofins);
  QV_FATO(m, Servico.Valores.tribFed.tpRetPisCofins);
  QV_FATO(m, Servico.Valores.tribFed.vRetCP);
  QV_FATO(m, Servico.Valores.tribFed.vRetIRRF);
  QV_FATO(m, Servico.Valores.tribFed.vRetCSLL);
  QV_FATO(m, Servico.Valores.totTrib.vTotTribFed);
  QV_FATO(m, Servico.Valores.totTrib.vTotTribEst);
  QV_FATO(m, Servico.Valores.totTrib.vTotTribMun);
  QV_FATO(m, Servico.Valores.totTrib.pTotTribFed);
  QV_FATO(m, Servico.Valores.totTrib.pTotTribEst);
  QV_FATO(m, Servico.Valores.totTrib.pTotTribMun);
  QV_FATO(m, Servico.Valores.totTrib.indTotTrib);
  QV_FATO(m, Servico.Valores.totTrib.pTotTribSN);
  QV_FATO(m, Servico.comExt.mdPrestacao);
  QV_FATO(m, Servico.comExt.vincPrest);
  QV_FATO(m, Servico.comExt.tpMoeda);
  QV_FATO(m, Servico.comExt.vServMoeda);
  QV_FATO(m, Servico.comExt.mecAFComexP);
  QV_FATO(m, Servico.comExt.mecAFComexT);
  QV_FATO(m, Servico.comExt.movTempBens);
  QV_FATO(m, Servico.comExt.nDI);
  QV_FATO(m, Servico.comExt.nRE);
  QV_FATO(m, Servico.comExt.mdic);
  QV_FATO(m, Servico.Locacao.categ);
  QV_FATO(m, Servico.Locacao.objeto);
  QV_FATO(m, Servico.Locacao.extensao);
  QV_FATO(m, Servico.Locacao.nPostes);
  QV_FATO(m, Servico.Evento.xNome);
  QV_DATA(m, Servico.Evento.dtIni);
  QV_DATA(m, Servico.Evento.dtFim);
  QV_FATO(m, Servico.Evento.idAtvEvt);
  Endereco(m, [](auto& x) -> auto& { return x.Servico.Evento.Endereco; });
  QV_FATO(m, Servico.ExplRod.categVeic);
  QV_FATO(m, Servico.ExplRod.nEixos);
  QV_FATO(m, Servico.ExplRod.rodagem);
  QV_FATO(m, Servico.ExplRod.sentido);
  QV_FATO(m, Servico.ExplRod.placa);
  QV_FATO(m, Servico.ExplRod.codAcessoPed);
  QV_FATO(m, Servico.ExplRod.codContrato);
  QV_FATO(m, Servico.infoCompl.idDocTec);
  QV_FATO(m, Servico.infoCompl.docRef);
  QV_FATO(m, Servico.infoCompl.xInfComp);
}

template <class TAcesso>
void EnderecoExterior(TMesclagem& m, TAcesso a) {
  QV_FATO_DE(m, a, cPais);
  QV_FATO_DE(m, a, cEndPost);
  QV_FATO_DE(m, a, xCidade);
  QV_FATO_DE(m, a, xEstProvReg);
}

template <class TAcesso>
void AliquotasIBSCBS(TMesclagem& m, TAcesso a) {
  QV_FATO_DE(m, a, vBC);
  QV_FATO_DE(m, a, vCalcReeRepRes);
  QV_FATO_DE(m, a, uf.pIBSUF);
  QV_FATO_DE(m, a, uf.pRedAliqUF);
  QV_FATO_DE(m, a, uf.pAliqEfetUF);
  QV_FATO_DE(m, a, mun.pIBSMun);
  QV_FATO_DE(m, a, mun.pRedAliqMun);
  QV_FATO_DE(m, a, mun.pAliqEfetMun);
  QV_FATO_DE(m, a, fed.pCBS);
  QV_FATO_DE(m, a, fed.pRedAliqCBS);
  QV_FATO_DE(m, a, fed.pAliqEfetCBS);
}

// The IBS/CBS groups: the DPS's (what the provider declared) and the NFS-e's (what the
// tax authority computed).
void DoIBSCBS(TMesclagem& m) {
  QV_FATO(m, IBSCBS.finNFSe);
  QV_FATO(m, IBSCBS.indFinal);
  QV_FATO(m, IBSCBS.cIndOp);
  QV_FATO(m, IBSCBS.tpOper);
  m.Lista("IBSCBS.gRefNFSe", [](auto& x) -> auto& { return x.IBSCBS.gRefNFSe; });
  QV_FATO(m, IBSCBS.tpEnteGov);
  QV_FATO(m, IBSCBS.indDest);
  QV_FATO(m, IBSCBS.dest.CNPJCPF);
  QV_FATO(m, IBSCBS.dest.NIF);
  QV_FATO(m, IBSCBS.dest.cNaoNIF);
  QV_FATO(m, IBSCBS.dest.xNome);
  QV_FATO(m, IBSCBS.dest.ender.endNac.cMun);
  QV_FATO(m, IBSCBS.dest.ender.endNac.CEP);
  EnderecoExterior(m, [](auto& x) -> auto& { return x.IBSCBS.dest.ender.endExt; });
  QV_FATO(m, IBSCBS.dest.ender.xLgr);
  QV_FATO(m, IBSCBS.dest.ender.nro);
  QV_FATO(m, IBSCBS.dest.ender.xCpl);
  QV_FATO(m, IBSCBS.dest.ender.xBairro);
  QV_FATO(m, IBSCBS.dest.fone);
  QV_FATO(m, IBSCBS.dest.email);
  QV_FATO(m, IBSCBS.imovel.inscImobFisc);
  QV_FATO(m, IBSCBS.imovel.cCIB);
  QV_FATO(m, IBSCBS.imovel.ender.CEP);
  EnderecoExterior(m, [](auto& x) -> auto& { return x.IBSCBS.imovel.ender.endExt; });
  QV_FATO(m, IBSCBS.imovel.ender.xLgr);
  QV_FATO(m, IBSCBS.imovel.ender.nro);
  QV_FATO(m, IBSCBS.imovel.ender.xCpl);
  QV_FATO(m, IBSCBS.imovel.ender.xBairro);
  m.Lista("IBSCBS.valores.gReeRepRes.documentos",
          [](auto& x) -> auto& { return x.IBSCBS.valores.gReeRepRes.documentos; });
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.CST);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.CSTOutro);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.cClassTrib);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.cCredPres);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.gTribRegular.CSTReg);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.gTribRegular.CSTRegOutro);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.gTribRegular.cClassTribReg);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.gDif.pDifUF);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.gDif.pDifMun);
  QV_FATO(m, IBSCBS.valores.trib.gIBSCBS.gDif.pDifCBS);

  QV_FATO(m, infNFSe.IBSCBS.cLocalidadeIncid);
  QV_FATO(m, infNFSe.IBSCBS.xLocalidadeIncid);
  QV_FATO(m, infNFSe.IBSCBS.pRedutor);
  AliquotasIBSCBS(m, [](auto& x) -> auto& { return x.infNFSe.IBSCBS.valores; });
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.vTotNF);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribRegular.pAliqEfeRegIBSUF);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribRegular.vTribRegIBSUF);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribRegular.pAliqEfeRegIBSMun);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribRegular.vTribRegIBSMun);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribRegular.pAliqEfeRegCBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribRegular.vTribRegCBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribCompraGov.pIBSUF);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribCompraGov.vIBSUF);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribCompraGov.pIBSMun);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribCompraGov.vIBSMun);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribCompraGov.pCBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gTribCompraGov.vCBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gIBS.vIBSTot);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gIBS.gIBSCredPres.pCredPresIBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gIBS.gIBSCredPres.vCredPresIBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gIBS.gIBSUFTot.vDifUF);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gIBS.gIBSUFTot.vIBSUF);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gIBS.gIBSMunTot.vDifMun);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gIBS.gIBSMunTot.vIBSMun);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gCBS.gCBSCredPres.pCredPresCBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gCBS.gCBSCredPres.vCredPresCBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gCBS.vDifCBS);
  QV_FATO(m, infNFSe.IBSCBS.totCIBS.gCBS.vCBS);
}

#undef QV_FATO_DE
#undef QV_DATA
#undef QV_FATO

}  // namespace

TMesclagemListagens MesclarListagens(TNFSe& AMantida, TNFSe& AOutra) {
  TMesclagemListagens r;
  TMesclagem m{AMantida, AOutra, r, TPasso::Escolher};
  DoEstado(m);
  m.Passo = TPasso::Mesclar;
  DoEstado(m);
  DaNfse(m);
  DoRps(m);
  DasPartes(m);
  DoServico(m);
  DoServicoNacional(m);
  DoIBSCBS(m);
  // The listing stored states a cancellation or substitution: the first one's, or the
  // later one, which is stored only for one.
  r.GuardadaComEstado = r.GuardadaComEstado || r.GuardarOutra;
  return r;
}

namespace {

// A leaf element of a listing's document (one without child elements; a signature's are
// left out): where it stands (the local names down to it, each with its place among the
// siblings of that name), its name in an alert (its parent's and its own local name) and
// its text.
struct TFolha {
  std::string Chave;
  std::string Nome;
  TVexaXmlNode* No;
  std::string Texto;
};

void JuntarFolhas(TVexaXmlNode& ANo, const std::string& AChave, const std::string& ANome,
                  std::vector<TFolha>& AFolhas) {
  std::unordered_map<std::string, int> vistos;
  bool folha = true;
  for (TVexaXmlNode* filho : ANo.Childrens()) {
    if (filho->NodeType() != ntElement) continue;
    folha = false;
    const std::string nome = filho->LocalName();
    if (nome == "Signature") continue;
    const int vez = vistos[nome]++;
    JuntarFolhas(*filho, AChave + "/" + nome + "[" + std::to_string(vez) + "]", ANo.LocalName() + "/" + nome, AFolhas);
  }
  if (folha) AFolhas.push_back({AChave, ANome, &ANo, Trim(ANo.Content())});
}

std::vector<TFolha> Folhas(TVexaXmlDocument& ADocumento) {
  std::vector<TFolha> r;
  if (TVexaXmlNode* raiz = ADocumento.Root()) JuntarFolhas(*raiz, raiz->LocalName(), raiz->LocalName(), r);
  return r;
}

// The element's text replaced by ATexto.
void TrocarTexto(TVexaXmlNode& ANo, std::string_view ATexto) {
  TVexaXMLNodeList& filhos = ANo.Childrens();
  while (filhos.Count() > 0) filhos.Remove(filhos.Item(0));
  ANo.SetContent(ATexto);
}

// Which value the invoice keeps of a fact two listings state differently: the stored
// listing's.
std::string QualFica(bool AGuardadaOutra, bool ALista) {
  if (!AGuardadaOutra) return ALista ? "ficam os da primeira listagem." : "fica o valor da primeira.";
  return std::string(ALista ? "ficam os da segunda listagem" : "fica o valor da segunda") +
         ", a do XML guardado, que traz o cancelamento ou a substituição.";
}

std::string AlertaDe(const std::string& ANumero, const std::string& ANome, const std::string& APrimeira,
                     const std::string& AOutra, bool AGuardadaOutra) {
  return "A NFS-e " + ANumero + " vem mais de uma vez na resposta com " + ANome + " diferente: " + APrimeira +
         " numa listagem e " + AOutra + " noutra; " + QualFica(AGuardadaOutra, false);
}

// The most elements of a later listing read again to name what differs: two listings of
// one NFS-e differ in a few of them.
constexpr size_t kMaximoReleituras = 64;

// The alerts of the facts the two listings state differently that an element of their
// documents names (see AlertasDaMesclagem); ANomeada tells which facts they name.
std::vector<std::string> AlertasPorElemento(const std::string& ANumero, const TMesclagemListagens& AMesclagem,
                                            const std::string& AXmlPrimeira, const std::string& AXmlOutra,
                                            const std::function<bool(const std::string&, TNFSe&)>& ALer,
                                            std::vector<bool>& ANomeada) {
  std::vector<std::string> alertas;
  const std::vector<TDivergenciaListagens>& divergencias = AMesclagem.Divergencias;
  try {
    TVexaXmlDocument primeira, outra;
    primeira.LoadFromXml(AXmlPrimeira);
    outra.LoadFromXml(AXmlOutra);
    std::unordered_map<std::string, const TFolha*> naPrimeira;
    const std::vector<TFolha> folhasPrimeira = Folhas(primeira);
    for (const TFolha& f : folhasPrimeira) naPrimeira.emplace(f.Chave, &f);
    const std::vector<TFolha> folhasOutra = Folhas(outra);
    size_t relidas = 0;
    for (size_t k = 0; k < folhasOutra.size(); ++k) {
      const TFolha& f = folhasOutra[k];
      const auto p = naPrimeira.find(f.Chave);
      if (p == naPrimeira.end() || p->second->Texto == f.Texto) continue;
      if (relidas++ == kMaximoReleituras) break;
      // The later document with this element as the first states it (parsed again: its
      // leaves come in the same order): the facts it then holds as the first listing
      // does are this element's.
      TVexaXmlDocument trocada;
      trocada.LoadFromXml(AXmlOutra);
      TrocarTexto(*Folhas(trocada)[k].No, p->second->Texto);
      TNFSe lida;
      if (!ALer(trocada.GetXml(), lida)) continue;
      bool daqui = false;
      for (size_t i = 0; i < divergencias.size(); ++i) {
        if (!divergencias[i].ComoAPrimeira(lida)) continue;
        daqui = true;
        ANomeada[i] = true;
      }
      if (daqui)
        alertas.push_back(AlertaDe(ANumero, f.Nome, "\"" + p->second->Texto + "\"", "\"" + f.Texto + "\"",
                                   AMesclagem.GuardarOutra));
    }
  } catch (const std::exception&) {
    // Documents that are no XML: their facts are named by the invoice's names.
  }
  return alertas;
}

// The leaves of ADe that state one of AIlegiveis (named as the alert names the amount,
// holding its text) and that AOutro states, where they stand, in a number other than 0:
// for each, its place in AOutro's leaves and the amount's index.
std::vector<std::pair<const TFolha*, size_t>> IlegiveisComNumeroNaOutra(
    const std::vector<TValorLidoComoZero>& AIlegiveis, const std::vector<TFolha>& ADe,
    const std::vector<TFolha>& AOutro) {
  std::vector<std::pair<const TFolha*, size_t>> r;
  if (AIlegiveis.empty()) return r;
  std::unordered_map<std::string, const TFolha*> naOutra;
  for (const TFolha& f : AOutro) naOutra.emplace(f.Chave, &f);
  for (const TFolha& f : ADe)
    for (size_t i = 0; i < AIlegiveis.size(); ++i) {
      if (f.Nome != AIlegiveis[i].Elemento || f.Texto != AIlegiveis[i].Texto) continue;
      const auto o = naOutra.find(f.Chave);
      if (o != naOutra.end() && ObterConteudoDecimal(o->second->No, tcDe2) != 0) r.emplace_back(&f, i);
    }
  return r;
}

// The leaf elements (those without child elements; a signature's aside) the document
// AXmlPrimeira states that AXmlOutra does not carry where they stand, named as the alerts
// name them (parent and element), each once, in document order; empty when either is no
// XML. A leaf of AXmlOutra stating one of AIlegiveisOutra, an amount in a text that is no
// number, is not carried where AXmlPrimeira states it in a number: named with its text.
std::vector<std::string> ElementosQueFaltam(const std::string& AXmlPrimeira, const std::string& AXmlOutra,
                                            const std::vector<TValorLidoComoZero>& AIlegiveisOutra) {
  std::vector<std::string> faltam;
  try {
    TVexaXmlDocument primeira, outra;
    primeira.LoadFromXml(AXmlPrimeira);
    outra.LoadFromXml(AXmlOutra);
    std::set<std::string> naOutra, ditos;
    const std::vector<TFolha> folhasOutra = Folhas(outra);
    const std::vector<TFolha> folhasPrimeira = Folhas(primeira);
    for (const TFolha& f : folhasOutra) naOutra.insert(f.Chave);
    std::unordered_map<std::string, std::string> ilegiveis;
    for (const auto& [f, i] : IlegiveisComNumeroNaOutra(AIlegiveisOutra, folhasOutra, folhasPrimeira)) {
      naOutra.erase(f->Chave);
      ilegiveis.emplace(f->Chave, f->Nome + " (\"" + f->Texto + "\", ilegível)");
    }
    for (const TFolha& f : folhasPrimeira) {
      if (naOutra.count(f.Chave)) continue;
      const auto i = ilegiveis.find(f.Chave);
      const std::string& nome = i == ilegiveis.end() ? f.Nome : i->second;
      if (ditos.insert(nome).second) faltam.push_back(nome);
    }
  } catch (const std::exception&) {
    faltam.clear();
  }
  return faltam;
}

}  // namespace

std::vector<std::string> AlertasDaMesclagem(const std::string& ANumero, const TMesclagemListagens& AMesclagem,
                                            const std::string& AXmlPrimeira, const std::string& AXmlOutra,
                                            const std::function<bool(const std::string&, TNFSe&)>& ALer,
                                            const std::vector<TValorLidoComoZero>& AIlegiveisGuardada) {
  const bool guardadaOutra = AMesclagem.GuardarOutra;
  // What the document not stored states that the stored one does not carry: what the
  // invoice took from it, or the cancellation or substitution it did not take.
  std::string faltam;
  if (AMesclagem.Completou || AMesclagem.DeixouEstado)
    for (const std::string& f : guardadaOutra ? ElementosQueFaltam(AXmlPrimeira, AXmlOutra, AIlegiveisGuardada)
                                              : ElementosQueFaltam(AXmlOutra, AXmlPrimeira, AIlegiveisGuardada))
      faltam += (faltam.empty() ? "" : ", ") + f;

  const std::vector<TDivergenciaListagens>& divergencias = AMesclagem.Divergencias;
  std::vector<bool> nomeada(divergencias.size(), false);
  std::vector<std::string> alertas;
  if (!divergencias.empty())
    alertas = AlertasPorElemento(ANumero, AMesclagem, AXmlPrimeira, AXmlOutra, ALer, nomeada);
  // The others, once each however many members of the invoice hold them; a cancellation
  // or substitution fact only the first listing states is told by the elements its
  // document carries and the stored one does not, when there are some.
  std::set<std::tuple<std::string, std::string, std::string>> ditas;
  for (size_t i = 0; i < divergencias.size(); ++i) {
    const TDivergenciaListagens& d = divergencias[i];
    if (nomeada[i] || (d.SoNaPrimeira && !faltam.empty()) || !ditas.emplace(d.Fato, d.Primeira, d.Outra).second)
      continue;
    if (d.Lista)
      alertas.push_back("A NFS-e " + ANumero + " vem mais de uma vez na resposta com " + d.Fato + " de " + d.Primeira +
                        " e de " + d.Outra + " itens; " + QualFica(guardadaOutra, true));
    else
      alertas.push_back(AlertaDe(ANumero, d.Fato, d.Primeira, d.Outra, guardadaOutra));
  }

  if (!faltam.empty()) {
    std::string nota = "a nota tem esses dados.";
    if (AMesclagem.DeixouEstado)
      nota = AMesclagem.Completou
                 ? "a nota tem esses dados, salvo o cancelamento e a substituição, que ficam os do XML guardado."
                 : "o cancelamento e a substituição da nota ficam os do XML guardado.";
    alertas.push_back("A NFS-e " + ANumero + " vem mais de uma vez na resposta e o XML guardado, " +
                      (AMesclagem.GuardadaComEstado ? "o da listagem que traz o cancelamento ou a substituição"
                                                    : "o da primeira listagem") +
                      ", não traz " + faltam + ", que outra listagem declara; " + nota);
  }
  return alertas;
}

std::vector<bool> IlegiveisDeclaradosNaOutra(const std::vector<TValorLidoComoZero>& AIlegiveis,
                                             const std::string& AXml, const std::string& AXmlOutra) {
  std::vector<bool> r(AIlegiveis.size(), false);
  if (AIlegiveis.empty()) return r;
  try {
    TVexaXmlDocument este, outro;
    este.LoadFromXml(AXml);
    outro.LoadFromXml(AXmlOutra);
    for (const auto& [f, i] : IlegiveisComNumeroNaOutra(AIlegiveis, Folhas(este), Folhas(outro))) r[i] = true;
  } catch (const std::exception&) {
    std::fill(r.begin(), r.end(), false);
  }
  return r;
}

}  // namespace vexa
